/*
 * Compares the Polish loading message for one path and a range of counts with the whole expected
 * string.
 */
#include "core/progress_text.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace spisator::core {
namespace {

// One takes "pozycję"; counts ending in 2 to 4 take "pozycje", except 12 to 14, which take
// "pozycji" like the rest. Groups are split by no-break spaces from five digits on, so 1234 stays
// whole.
TEST(LoadProgressText, PathCountInPolishGroupsAndTheWordsForm) {
  const struct {
    std::uint64_t count;
    std::u16string text;
  } cases[] = {
      {0, u"C:\\x — wczytano 0 pozycji…"},
      {1, u"C:\\x — wczytano 1 pozycję…"},
      {2, u"C:\\x — wczytano 2 pozycje…"},
      {4, u"C:\\x — wczytano 4 pozycje…"},
      {5, u"C:\\x — wczytano 5 pozycji…"},
      {12, u"C:\\x — wczytano 12 pozycji…"},
      {14, u"C:\\x — wczytano 14 pozycji…"},
      {22, u"C:\\x — wczytano 22 pozycje…"},
      {1234, u"C:\\x — wczytano 1234 pozycje…"},
      {12345, u"C:\\x — wczytano 12\u00A0345 pozycji…"},
      {1000000, u"C:\\x — wczytano 1\u00A0000\u00A0000 pozycji…"},
      {1000002, u"C:\\x — wczytano 1\u00A0000\u00A0002 pozycje…"},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadProgressText(u"C:\\x", c.count), c.text) << c.count;
}

}  // namespace
}  // namespace spisator::core
