#include "core/packed_texts.h"

#include <algorithm>

namespace spisator::core {

PackedTexts::PackedTexts(std::size_t maxUnits) : maxUnits_(std::min(maxUnits, kMaxUnits)) {}

bool PackedTexts::Add(std::u16string_view text) {
  if (buffer_.size() + text.size() > maxUnits_) return false;
  // Growth by half, not by double: a long list then never holds more than half again its size.
  // (libstdc++ makes a string at least double its capacity when asked for less; the ends grow by
  // half.)
  if (buffer_.size() + text.size() > buffer_.capacity())
    buffer_.reserve(
        std::max(buffer_.size() + text.size(), buffer_.capacity() + buffer_.capacity() / 2 + 64));
  if (ends_.size() == ends_.capacity()) ends_.reserve(ends_.capacity() + ends_.capacity() / 2 + 16);
  buffer_.append(text);
  ends_.push_back(static_cast<std::uint32_t>(buffer_.size()));
  return true;
}

void PackedTexts::Clear() {
  buffer_.clear();
  ends_.clear();
}

std::u16string_view PackedTexts::View(std::size_t index) const {
  const std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
  return std::u16string_view(buffer_).substr(begin, ends_[index] - begin);
}

std::size_t PackedTexts::MemoryBytes() const {
  return buffer_.capacity() * sizeof(char16_t) + ends_.capacity() * sizeof(std::uint32_t);
}

}  // namespace spisator::core
