// The base of the tests' stand-ins for a share whose reading a test holds up.
#pragma once

#include <string_view>

#include "core/scan.h"

namespace test {

// One folder, read from its first entry on as from any other (FindFirst is FindNext), and owned by
// the Load's threads once handed over: never copied, so that what it holds (an event the test
// sets, a state it shares with the test) has one owner.
class FakeShare : public spisator::core::DirectoryEnumeration {
 public:
  FakeShare() = default;
  FakeShare(const FakeShare&) = delete;
  FakeShare& operator=(const FakeShare&) = delete;

  spisator::core::FindResult FindFirst(std::u16string_view,
                                       spisator::core::DirectoryEntry& entry) final {
    return FindNext(entry);
  }
};

}  // namespace test
