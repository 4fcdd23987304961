// A generated share for long Loads: slow entries and slow lookups, and an end the test chooses.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/scan.h"

namespace test {

// A share that answers slowly: files "plik<i>.dat" of 1024 + 11 i bytes (no two share a label).
// Entries come at a few thousand a second and each size takes about a millisecond to look up, with
// several lookups in flight, as on a network. It has `count` files, or as many as it has given
// when the test lets it end (End): until then a Load of it surely runs, however busy the machine.
// Without `slow` it gives them as fast as they are read. The reading runs on one thread of the
// Load, the lookups on several at once.
class SlowShare final : public spisator::core::DirectoryEnumeration,
                        public spisator::core::FileSizeLookup {
 public:
  explicit SlowShare(int count, bool slow = true) : count_(count), slow_(slow) {}

  spisator::core::FindResult FindFirst(std::u16string_view,
                                       spisator::core::DirectoryEntry& entry) override;
  spisator::core::FindResult FindNext(spisator::core::DirectoryEntry& entry) override;
  void FindClose() override { closed_ = true; }
  std::uint64_t QueryFileSize(std::u16string_view path) override;
  unsigned LookupsInFlight(std::u16string_view) override { return 8; }

  static std::u16string Name(int i);
  static std::uint64_t Size(int i) { return 1024 + 11 * static_cast<std::uint64_t>(i); }
  // Entries given so far.
  int given() const { return given_.load(); }
  // Whether the share has said it has no more entries.
  bool exhausted() const { return exhausted_.load(); }
  // Whether the reading has closed the folder: it asks for no more entries.
  bool closed() const { return closed_.load(); }
  // Lets the share end: the next entry asked for is its end.
  void End() { ended_ = true; }

 private:
  const int count_;
  const bool slow_;
  std::atomic<int> given_{0};
  std::atomic<bool> ended_{false};
  std::atomic<bool> exhausted_{false};
  std::atomic<bool> closed_{false};
  std::u16string name_;  // the reader's
};

}  // namespace test
