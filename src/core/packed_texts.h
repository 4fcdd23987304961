// Texts kept end to end in a few large chunks, with only the end of each beside it: a million
// short labels cost little more than their characters, and the list grows without ever moving
// what it holds. The storage of the UI layer's TStringList.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace spisator::core {

class PackedTexts {
 public:
  // The most code units all texts together can hold: the ends are kept in 32 bits.
  static constexpr std::size_t kMaxUnits = UINT32_MAX;

  PackedTexts() = default;
  // A list that holds at most `maxUnits` code units in all (kMaxUnits at the most), so that the
  // limit can be reached with little memory. A text that does not fit in the rest of a chunk
  // begins the next, and the rest counts towards the limit.
  explicit PackedTexts(std::size_t maxUnits);

  std::size_t Count() const { return ends_.size(); }
  // Appends `text`; false, and nothing changed, when the texts would then hold more code units
  // than the limit.
  [[nodiscard]] bool Add(std::u16string_view text);
  void Clear();
  // Text `index`, which must be below Count(). The view lies in the list or in `buffer` (reused
  // across calls), and is valid until the list is cleared or the buffer changes.
  std::u16string_view Read(std::size_t index, std::u16string& buffer) const;
  std::u16string Get(std::size_t index) const;
  // The memory the list holds for its texts and ends, reserve included.
  std::size_t MemoryBytes() const;

 private:
  // A chunk holds its code units in one byte each while all of them are below 256, as size
  // labels and most names are: half the memory of UTF-16 for them. The first text of a chunk
  // decides; a text with a wider unit that comes to a narrow chunk begins a wide one.
  struct Chunk {
    std::unique_ptr<char16_t[]> wide;
    std::unique_ptr<unsigned char[]> narrow;
    std::size_t first;     // the position of unit 0 among all positions of the list
    std::size_t capacity;  // units
  };
  // Chunks grow from a few dozen units to this; a longer text has a chunk of its own size.
  static constexpr std::size_t kFirstChunk = 64;
  static constexpr std::size_t kLargestChunk = 32 * 1024;

  std::size_t maxUnits_ = kMaxUnits;
  std::vector<Chunk> chunks_;
  std::size_t end_ = 0;              // one past the last position in use
  std::vector<std::uint32_t> ends_;  // ends_[i] is one past the last position of text i
};

}  // namespace spisator::core
