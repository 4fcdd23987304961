#include "core/packed_texts.h"

#include <algorithm>
#include <iterator>

namespace spisator::core {

PackedTexts::PackedTexts(std::size_t maxUnits) : maxUnits_(std::min(maxUnits, kMaxUnits)) {}

bool PackedTexts::Add(std::u16string_view text) {
  const std::size_t chunkEnd = chunks_.empty() ? 0 : chunks_.back().first + chunks_.back().capacity;
  const bool fits = text.size() <= chunkEnd - end_;
  const std::size_t begin = fits ? end_ : chunkEnd;
  if (begin + text.size() > maxUnits_) return false;
  // The ends grow by half, so a long list never holds more than half again what it needs.
  if (ends_.size() == ends_.capacity()) ends_.reserve(ends_.capacity() + ends_.capacity() / 2 + 16);
  if (!fits) {
    const std::size_t grown =
        chunks_.empty() ? kFirstChunk : std::min(chunks_.back().capacity * 2, kLargestChunk);
    const std::size_t capacity = std::max(grown, text.size());
    chunks_.push_back({std::make_unique_for_overwrite<char16_t[]>(capacity), chunkEnd, capacity});
  }
  if (!text.empty())
    std::copy(text.begin(), text.end(),
              chunks_.back().units.get() + (begin - chunks_.back().first));
  end_ = begin + text.size();
  ends_.push_back(static_cast<std::uint32_t>(end_));
  return true;
}

void PackedTexts::Clear() {
  chunks_.clear();
  ends_.clear();
  end_ = 0;
}

std::u16string_view PackedTexts::View(std::size_t index) const {
  const std::size_t end = ends_[index];
  const std::size_t previous = index == 0 ? 0 : ends_[index - 1];
  if (end == previous) return {};
  // The chunk of the text's last unit; the text begins where the one before it ended, or at the
  // start of that chunk if it did not fit behind it.
  const auto after = std::upper_bound(chunks_.begin(), chunks_.end(), end - 1,
                                      [](std::size_t at, const Chunk& c) { return at < c.first; });
  const Chunk& chunk = *std::prev(after);
  const std::size_t begin = std::max(previous, chunk.first);
  return {chunk.units.get() + (begin - chunk.first), end - begin};
}

std::size_t PackedTexts::MemoryBytes() const {
  std::size_t bytes = ends_.capacity() * sizeof(std::uint32_t) + chunks_.capacity() * sizeof(Chunk);
  for (const Chunk& chunk : chunks_) bytes += chunk.capacity * sizeof(char16_t);
  return bytes;
}

}  // namespace spisator::core
