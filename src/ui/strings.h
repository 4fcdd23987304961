// TStringList, a compact list of texts that keeps all of them in a few large buffers
// (spisator::core::PackedTexts: a million short labels cost little more than their characters).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/packed_texts.h"

namespace ui {

class TStringList final {
 public:
  TStringList() = default;
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;

  int Count() const { return static_cast<int>(texts_.Count()); }
  std::u16string Get(int index) const;
  void Add(std::u16string_view text);
  void Clear();
  // Every text followed by CR LF, the last one included.
  std::u16string Text() const;

  // Text `index`, in the list or in `buffer` (reused across calls): valid until either changes.
  std::u16string_view Read(int index, std::u16string& buffer) const;
  std::size_t MemoryBytes() const { return texts_.MemoryBytes(); }

 private:
  std::size_t Checked(int index) const;  // raises for an index outside the list

  spisator::core::PackedTexts texts_;
};

}  // namespace ui
