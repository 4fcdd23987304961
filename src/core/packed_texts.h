// Texts kept end to end in one buffer, with only the end of each beside it: a million short
// labels cost little more than their code units. The storage of the UI layer's TStringList.
#pragma once

#include <cstddef>
#include <cstdint>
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
  // limit can be reached with little memory.
  explicit PackedTexts(std::size_t maxUnits);

  std::size_t Count() const { return ends_.size(); }
  // Appends `text`; false, and nothing changed, when the texts would then hold more code units
  // than the limit.
  [[nodiscard]] bool Add(std::u16string_view text);
  void Clear();
  // Text `index`, which must be below Count(); valid until the list changes.
  std::u16string_view View(std::size_t index) const;
  // The memory the list holds for its texts and ends, reserve included.
  std::size_t MemoryBytes() const;

 private:
  std::size_t maxUnits_ = kMaxUnits;
  std::u16string buffer_;
  std::vector<std::uint32_t> ends_;  // ends_[i] is one past the last code unit of text i
};

}  // namespace spisator::core
