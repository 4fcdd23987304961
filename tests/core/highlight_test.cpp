/*
 * Checks a table of size labels against a range of combo items, expecting a match only where the
 * item equals the one the row names.
 */
#include "core/highlight.h"

#include <string>

#include <gtest/gtest.h>

namespace spisator::core {
namespace {

// Lies outside the tried range of -1 to 6, so such a row expects false for every item.
constexpr int kNone = -100;  // the label is marked by no combo item

TEST(MatchesHighlight, EachLabelIsMarkedByOneItemAtMost) {
  const struct {
    const char* name;
    std::u16string label;
    // Items 1 to 4 go by the third unit from the end: "(" in "512 (B)" gives 1, "K" in "1.50 (KB)"
    // gives 2.
    int markingItem;
  } cases[] = {
      {"B", u"512 (B)", 1},
      {"KB", u"1.50 (KB)", 2},
      {"MB", u"3.20 (MB)", 3},
      {"GB", u"1.00 (GB)", 4},
      {"no size", u"N\\A", 5},
      {"empty", u"", kNone},
      {"one unit", u"(", kNone},
      {"two units", u"ab", kNone},
      {"two units ending the B way", u"(B", kNone},
      {"three units, mark first", u"G12", 4},
      {"parenthesis third from the end", u"x(yz", 1},
      {"lower-case class", u"1.00 (kb)", kNone},
      {"lower-case gb", u"1.00 (gb)", kNone},
      {"lower-case no size", u"n\\a", kNone},
      {"no size with a leading unit", u"xN\\A", kNone},
      {"no size with a trailing unit", u"N\\AA", kNone},
      {"mark fourth from the end", u"K123", kNone},
      {"mark second from the end", u"1K2", kNone},
  };
  for (const auto& c : cases) {
    // Goes past 1 to 5 on both sides: -1, 0 and 6 must match no label.
    for (int item = -1; item <= 6; ++item) {
      EXPECT_EQ(MatchesHighlight(c.label, item), item == c.markingItem)
          << c.name << ", combo item " << item;
    }
  }
}

}  // namespace
}  // namespace spisator::core
