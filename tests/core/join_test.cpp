#include "core/join.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace spisator::core {
namespace {

// Hands every row out of one shared buffer, so a view kept past the next call reads the wrong
// text (or freed memory under the sanitizer).
class ScratchReader {
 public:
  explicit ScratchReader(const std::vector<std::u16string>& rows) : rows_(rows) {}

  RowReader Reader() {
    return [this](std::size_t index) {
      if (index >= rows_.size()) {
        ADD_FAILURE() << "row " << index << " read, only " << rows_.size() << " exist";
        return std::u16string_view();
      }
      scratch_ = rows_[index];
      scratch_.shrink_to_fit();
      return std::u16string_view(scratch_);
    };
  }

 private:
  const std::vector<std::u16string>& rows_;
  std::u16string scratch_;
};

// Hands out views into `rows` itself, which stay valid.
RowReader InPlace(const std::vector<std::u16string>& rows) {
  return [&rows](std::size_t index) { return std::u16string_view(rows[index]); };
}

struct JoinCase {
  const char* name;
  std::vector<std::u16string> rows;
  std::u16string separator;
  std::u16string joined;
};

TEST(JoinRows, PutsTheSeparatorBetweenRowsOnly) {
  const JoinCase cases[] = {
      {"no rows", {}, u", ", u""},
      {"no rows, long separator", {}, u"\r\n--\r\n", u""},
      {"no rows, no separator", {}, u"", u""},
      {"one row", {u"alone"}, u", ", u"alone"},
      {"three rows", {u"a", u"b", u"c"}, u", ", u"a, b, c"},
      {"empty separator runs rows together", {u"a", u"b", u"c"}, u"", u"abc"},
      {"empty rows keep their separators", {u"", u"b", u""}, u";", u";b;"},
      {"only empty rows", {u"", u""}, u"", u""},
      {"one empty row", {u""}, u"|", u""},
      {"long rows", {u"1.50 (KB)", u"N\\A"}, u"\t", u"1.50 (KB)\tN\\A"},
  };
  for (const JoinCase& c : cases) {
    EXPECT_EQ(JoinRows(c.rows.size(), InPlace(c.rows), c.separator), c.joined) << c.name;
    ScratchReader scratch(c.rows);
    EXPECT_EQ(JoinRows(c.rows.size(), scratch.Reader(), c.separator), c.joined)
        << c.name << " (reader)";
  }
}

TEST(JoinRowsAsLines, EndsEveryRowWithCrLf) {
  const JoinCase cases[] = {
      {"no rows", {}, {}, u""},
      {"one row", {u"a"}, {}, u"a\r\n"},
      {"two rows", {u"a", u"bc"}, {}, u"a\r\nbc\r\n"},
      {"empty rows", {u"", u""}, {}, u"\r\n\r\n"},
  };
  for (const JoinCase& c : cases) {
    EXPECT_EQ(JoinRowsAsLines(c.rows.size(), InPlace(c.rows)), c.joined) << c.name;
    ScratchReader scratch(c.rows);
    EXPECT_EQ(JoinRowsAsLines(c.rows.size(), scratch.Reader()), c.joined) << c.name << " (reader)";
  }
}

// The length hint only sizes the first allocation: too small, exact or too large, the text is
// the same, and the text has room for at least the hint.
TEST(JoinRowsAsLines, TakesALengthHint) {
  const std::vector<std::u16string> rows = {u"1.50 (KB)", u"", u"N\\A"};
  const std::u16string joined = u"1.50 (KB)\r\n\r\nN\\A\r\n";
  for (const std::size_t hint :
       {std::size_t{0}, std::size_t{3}, joined.size(), std::size_t{4096}}) {
    ScratchReader scratch(rows);
    const std::u16string text = JoinRowsAsLines(rows.size(), scratch.Reader(), hint);
    EXPECT_EQ(text, joined) << "hint " << hint;
    EXPECT_GE(text.capacity(), hint) << "hint " << hint;
  }
}

}  // namespace
}  // namespace spisator::core
