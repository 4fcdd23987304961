#include "ui/strings.h"

#include <algorithm>

#include "core/join.h"
#include "ui/exception.h"

namespace ui {

std::u16string TStrings::Text() const {
  std::u16string row;
  return spisator::core::JoinRowsAsLines(static_cast<std::size_t>(Count()),
                                         [&](std::size_t i) -> std::u16string_view {
                                           row = Get(static_cast<int>(i));
                                           return row;
                                         });
}

void TStringList::Add(std::u16string_view text) {
  if (buffer_.size() + text.size() > UINT32_MAX) throw Exception(u"Out of memory");
  // Growth by half, not by double: a long list then never holds more than half again its size.
  if (buffer_.size() + text.size() > buffer_.capacity())
    buffer_.reserve(
        std::max(buffer_.size() + text.size(), buffer_.capacity() + buffer_.capacity() / 2 + 64));
  if (ends_.size() == ends_.capacity()) ends_.reserve(ends_.capacity() + ends_.capacity() / 2 + 16);
  buffer_.append(text);
  ends_.push_back(static_cast<std::uint32_t>(buffer_.size()));
}

void TStringList::Clear() {
  buffer_.clear();
  ends_.clear();
}

std::u16string_view TStringList::View(int index) const {
  const auto i = static_cast<std::size_t>(index);
  if (index < 0 || i >= ends_.size()) throw Exception(u"List index out of bounds");
  const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
  return std::u16string_view(buffer_).substr(begin, ends_[i] - begin);
}

std::u16string TStringList::Text() const {
  return spisator::core::JoinRowsAsLines(
      ends_.size(), [this](std::size_t i) { return View(static_cast<int>(i)); });
}

std::size_t TStringList::MemoryBytes() const {
  return buffer_.capacity() * sizeof(char16_t) + ends_.capacity() * sizeof(std::uint32_t);
}

}  // namespace ui
