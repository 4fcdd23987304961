/*
 * Checks the text built for a byte count: its unit, its two decimals, its separator and the
 * special label for zero. One table of sizes at the unit limits serves two tests, first for the
 * whole label and then for the code unit that marks the size class. The other tests bring tables
 * of their own for rounding and for separators.
 */
#include "core/size_label.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace spisator::core {
namespace {

struct LabelCase {
  const char* name;
  std::uint64_t size;
  std::u16string label;
};

// The size picks the unit before rounding: 1048571 / 1024 is about 1023.995, which rounds to
// 1024.00 yet stays KB, since MB starts at 1048576.
const LabelCase kLabels[] = {
    {"zero", 0, u"N\\A"},
    {"one byte", 1, u"1 (B)"},
    {"512 bytes", 512, u"512 (B)"},
    {"largest B", 1023, u"1023 (B)"},
    {"smallest KB", 1024, u"1.00 (KB)"},
    {"KB half rounds up", 1152, u"1.13 (KB)"},
    {"KB one and a half", 1536, u"1.50 (KB)"},
    {"KB rounds into 1024", 1048571, u"1024.00 (KB)"},
    {"largest KB", 1048575, u"1024.00 (KB)"},
    {"smallest MB", 1048576, u"1.00 (MB)"},
    {"largest MB", 1073741823, u"1024.00 (MB)"},
    {"smallest GB", 1073741824, u"1.00 (GB)"},
    {"3 GB", 3221225472, u"3.00 (GB)"},
    {"below old failure code", 4294967294, u"4.00 (GB)"},
    {"old 32-bit failure code is a size", 4294967295, u"4.00 (GB)"},
    {"4 GB", 4294967296, u"4.00 (GB)"},
    {"1024 GB stays GB", 1099511627776, u"1024.00 (GB)"},
    {"largest size", UINT64_MAX, u"17179869184.00 (GB)"},
};

TEST(FormatSizeLabel, Table) {
  for (const LabelCase& c : kLabels) EXPECT_EQ(FormatSizeLabel(c.size, u"."), c.label) << c.name;
}

// 1179648 / 1048576 is exactly 1.125. Rounding half to even would give 1.12, so that case pins the
// direction of a tie; 2.375 gives 2.38 under either rule.
TEST(FormatSizeLabel, RoundsExactQuotientHalfAwayFromZero) {
  const LabelCase cases[] = {
      // 1.005 KB is 1029.12 bytes: one byte either side decides the last digit.
      {"just below 1.005 KB", 1029, u"1.00 (KB)"},
      {"just above 1.005 KB", 1030, u"1.01 (KB)"},
      {"exactly 1.125 MB", 1179648, u"1.13 (MB)"},
      {"one byte below 1.125 MB", 1179647, u"1.12 (MB)"},
      {"exactly 2.375 GB", 2550136832, u"2.38 (GB)"},
      {"one byte below 2.375 GB", 2550136831, u"2.37 (GB)"},
      {"GB rounds into a carry", 2147483647, u"2.00 (GB)"},
      // Past 2^53 a double cannot hold the size, and one byte below a half would round up.
      {"exactly 8589934592.125 GB", 9223372036988993536u, u"8589934592.13 (GB)"},
      {"one byte below 8589934592.125 GB", 9223372036988993535u, u"8589934592.12 (GB)"},
  };
  for (const LabelCase& c : cases) EXPECT_EQ(FormatSizeLabel(c.size, u"."), c.label) << c.name;
}

TEST(FormatSizeLabel, SeparatorIsTheCallersText) {
  const struct {
    const char* name;
    std::uint64_t size;
    std::u16string separator;
    std::u16string label;
  } cases[] = {
      {"comma", 1536, u",", u"1,50 (KB)"},
      {"odd unit", 1536, u"?", u"1?50 (KB)"},
      {"several units", 3221225472, u"<->", u"3<->00 (GB)"},
      {"empty", 1048576, u"", u"100 (MB)"},
      {"B label has none", 512, u"?", u"512 (B)"},
      {"no-size label has none", 0, u"?", u"N\\A"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSizeLabel(c.size, c.separator), c.label) << c.name;
}

// The highlight reads the class from the third code unit from the end; every label must keep it.
TEST(FormatSizeLabel, ThirdUnitFromTheEndNamesTheClass) {
  for (const LabelCase& c : kLabels) {
    // Two units long, so that a position counted from the front would shift; in "1,,00 (KB)" the
    // third unit from the end is still K.
    const std::u16string label = FormatSizeLabel(c.size, u",,");
    // Stops here on a shorter label, because the unsigned subtraction below would wrap to a huge
    // index.
    ASSERT_GE(label.size(), 3u) << c.name;
    const char16_t mark = label[label.size() - 3];
    // Stays G for any size from 1073741824 up, as there is no larger class.
    char16_t expected = u'G';
    if (c.size == 0) {
      expected = u'N';
    } else if (c.size < 1024) {
      expected = u'(';
    } else if (c.size < 1048576) {
      expected = u'K';
    } else if (c.size < 1073741824) {
      expected = u'M';
    }
    EXPECT_EQ(mark, expected) << c.name;
  }
}

}  // namespace
}  // namespace spisator::core
