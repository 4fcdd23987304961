/*
 * Gives each code unit a position in one running count that spans the chunks, and finds a text
 * again from the stored ends alone. This works because a text never crosses a chunk border: Add
 * skips to the next chunk's first position instead, and Read detects that skip.
 */
#include "core/packed_texts.h"

#include <algorithm>
#include <iterator>

namespace spisator::core {
namespace {

bool FitsInBytes(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x100; });
}

}  // namespace

PackedTexts::PackedTexts(std::size_t maxUnits) : maxUnits_(std::min(maxUnits, kMaxUnits)) {}

bool PackedTexts::Add(std::u16string_view text) {
  const bool narrow = FitsInBytes(text);
  const std::size_t chunkEnd = chunks_.empty() ? 0 : chunks_.back().first + chunks_.back().capacity;
  // With no chunk yet both ends are 0, so only an empty text fits, and being narrow it never
  // reaches chunks_.back().
  const bool fits = text.size() <= chunkEnd - end_ && (narrow || chunks_.back().wide);
  // With 60 of the first 64 positions used, a text of 10 takes 64 to 73, and 60 to 63 stay unused.
  const std::size_t begin = fits ? end_ : chunkEnd;
  if (begin + text.size() > maxUnits_) return false;
  // The ends grow by half, so a long list never holds more than half again what it needs.
  if (ends_.size() == ends_.capacity()) ends_.reserve(ends_.capacity() + ends_.capacity() / 2 + 16);
  if (!fits) {
    const std::size_t grown =
        chunks_.empty() ? kFirstChunk : std::min(chunks_.back().capacity * 2, kLargestChunk);
    Chunk chunk{nullptr, nullptr, chunkEnd, std::max(grown, text.size())};
    if (narrow)
      chunk.narrow = std::make_unique_for_overwrite<unsigned char[]>(chunk.capacity);
    else
      chunk.wide = std::make_unique_for_overwrite<char16_t[]>(chunk.capacity);
    chunks_.push_back(std::move(chunk));
  }
  if (!text.empty()) {
    const Chunk& chunk = chunks_.back();
    const std::size_t at = begin - chunk.first;
    if (chunk.wide)
      std::copy(text.begin(), text.end(), chunk.wide.get() + at);
    else
      std::transform(text.begin(), text.end(), chunk.narrow.get() + at,
                     [](char16_t unit) { return static_cast<unsigned char>(unit); });
  }
  // Nothing from here on can throw, since `ends_` got its room above; a failed allocation
  // therefore leaves the ends as they were.
  end_ = begin + text.size();
  ends_.push_back(static_cast<std::uint32_t>(end_));
  return true;
}

void PackedTexts::Clear() {
  chunks_.clear();
  ends_.clear();
  end_ = 0;
}

std::u16string_view PackedTexts::Read(std::size_t index, std::u16string& buffer) const {
  const std::size_t end = ends_[index];
  const std::size_t previous = index == 0 ? 0 : ends_[index - 1];
  // An empty text has no last unit, and `end - 1` would wrap at position 0.
  if (end == previous) return {};
  // The chunk of the text's last unit; the text begins where the one before it ended, or at the
  // start of that chunk if it did not fit behind it.
  const auto after = std::upper_bound(chunks_.begin(), chunks_.end(), end - 1,
                                      [](std::size_t at, const Chunk& c) { return at < c.first; });
  const Chunk& chunk = *std::prev(after);
  // Continuing the example in Add: previous 60, end 74 and a chunk starting at 64 give begin 64.
  const std::size_t begin = std::max(previous, chunk.first);
  if (chunk.wide) return {chunk.wide.get() + (begin - chunk.first), end - begin};
  const unsigned char* units = chunk.narrow.get() + (begin - chunk.first);
  buffer.assign(units, units + (end - begin));
  return buffer;
}

std::u16string PackedTexts::Get(std::size_t index) const {
  std::u16string buffer;
  return std::u16string(Read(index, buffer));
}

// Counts whole capacities, so skipped and unused units are included, as is the room `ends_` keeps
// after Clear.
std::size_t PackedTexts::MemoryBytes() const {
  std::size_t bytes = ends_.capacity() * sizeof(std::uint32_t) + chunks_.capacity() * sizeof(Chunk);
  for (const Chunk& chunk : chunks_)
    bytes += chunk.capacity * (chunk.wide ? sizeof(char16_t) : sizeof(unsigned char));
  return bytes;
}

}  // namespace spisator::core
