/*
 * Checks the helpers for UTF-16 text: folding case, finding a file extension, writing decimal
 * numbers and splitting text into lines. Each test walks its own table of inputs and expected
 * results and shares no state with the others. A failed row prints its name and the loop goes on
 * to the next one.
 */
#include "core/text.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace spisator::core {
namespace {

// Both texts must have the same length, since the test uses an index into the first to read the
// second.
struct FoldCase {
  const char* name;
  std::u16string text;
  std::u16string lower;
};

TEST(CaseFolding, FoldsAsciiLettersOnly) {
  const FoldCase cases[] = {
      {"empty", u"", u""},
      {"mixed ascii", u"Desktop.INI", u"desktop.ini"},
      {"alphabet ends", u"azAZ", u"azaz"},
      // The neighbours of both letter ranges are not letters.
      {"range neighbours", u"@[`{", u"@[`{"},
      {"digits and signs", u"$1 (2)_-.", u"$1 (2)_-."},
      {"accented letters stay", u"\u00f3\u00d3\u00e9x", u"\u00f3\u00d3\u00e9x"},
      {"fullwidth letters stay", u"\uff41\uff21", u"\uff41\uff21"},
      {"lone surrogate stays", u"a\xd800Z", u"a\xd800z"},
  };
  for (const FoldCase& c : cases) {
    EXPECT_EQ(LowerCase(c.text), c.lower) << c.name;
    for (std::size_t i = 0; i < c.text.size(); ++i) {
      // The single-unit function must agree with the whole-string one at every position, so a
      // change to one of them alone shows up here.
      EXPECT_EQ(LowerCaseUnit(c.text[i]), c.lower[i]) << c.name << ", unit " << i;
    }
  }
}

// A backslash or colon after the last dot means the dot belongs to a folder or drive part:
// "dir.d\file" has no extension. A slash does not count, so "a.b/c" yields ".b/c".
TEST(ExtractFileExt, TakesTheTextFromTheLastDotWhenNoSeparatorFollows) {
  const struct {
    const char* name;
    std::u16string fileName;
    std::u16string extension;
  } cases[] = {
      {"empty", u"", u""},
      {"plain", u"report.pdf", u".pdf"},
      {"last dot wins", u"archive.tar.gz", u".gz"},
      {"no dot", u"README", u""},
      {"leading dot only", u".gitignore", u".gitignore"},
      {"trailing dot", u"name.", u"."},
      {"dot alone", u".", u"."},
      {"dot in folder before backslash", u"dir.d\\file", u""},
      {"dot after backslash", u"dir\\file.c", u".c"},
      {"drive colon after dot", u"a.b:c", u""},
      {"dot after drive colon", u"C:file.txt", u".txt"},
      {"slash is no separator", u"a.b/c", u".b/c"},
      {"case kept", u"X.TxT", u".TxT"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractFileExt(c.fileName), c.extension) << c.name;
}

TEST(AppendDecimal, AppendsUnsignedDecimalWithoutPadding) {
  const struct {
    const char* name;
    std::u16string before;
    std::uint64_t value;
    std::u16string after;
  } cases[] = {
      {"zero", u"", 0, u"0"},
      {"one digit", u"", 7, u"7"},
      {"ten", u"", 10, u"10"},
      {"after text", u"size ", 1023, u"size 1023"},
      {"32-bit limit", u"", 4294967295u, u"4294967295"},
      {"largest", u"", UINT64_MAX, u"18446744073709551615"},
  };
  for (const auto& c : cases) {
    // A copy, because the call appends to the string it is given and the table is const.
    std::u16string text = c.before;
    AppendDecimal(text, c.value);
    EXPECT_EQ(text, c.after) << c.name;
  }
}

// INT_MIN is the edge to keep: its magnitude, 2147483648, does not fit in an int, so negating it
// as an int would overflow.
TEST(IntToText, WritesSignedDecimalWithoutPadding) {
  const struct {
    const char* name;
    int value;
    std::u16string text;
  } cases[] = {
      {"zero", 0, u"0"},
      {"one digit", 7, u"7"},
      {"ten", 10, u"10"},
      {"a million", 1000000, u"1000000"},
      {"negative", -42, u"-42"},
      {"largest", INT_MAX, u"2147483647"},
      {"smallest", INT_MIN, u"-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(IntToText(c.value), c.text) << c.name;
}

// CR LF counts as one break, while a CR or LF outside such a pair is a break by itself. In
// "a\r\r\nb" the first CR ends "a", the CR LF ends an empty line, and "b" is the rest. Text after
// the last break makes a line only if there is some.
TEST(SplitLines, EndsALineAtEveryKindOfBreak) {
  const struct {
    const char* name;
    std::u16string text;
    // An empty vector and a vector with one empty string are different results: the first is for
    // empty text, the second for a lone break.
    std::vector<std::u16string> lines;
  } cases[] = {
      {"empty text has no lines", u"", {}},
      {"one line", u"txt", {u"txt"}},
      {"a break at the end adds no line", u"txt\r\n", {u"txt"}},
      {"an empty line in between counts", u"txt\r\n\r\npdf", {u"txt", u"", u"pdf"}},
      {"a lone break is one empty line", u"\r\n", {u""}},
      {"two breaks are two empty lines", u"\r\n\r\n", {u"", u""}},
      {"blanks and tabs are kept", u" txt \r\n\tpdf", {u" txt ", u"\tpdf"}},
      {"lone LF", u"a\nb", {u"a", u"b"}},
      {"lone CR", u"a\rb", {u"a", u"b"}},
      {"lone CR at the end", u"a\r", {u"a"}},
      {"LF CR is two breaks", u"a\n\rb", {u"a", u"", u"b"}},
      {"CR CR LF is two breaks", u"a\r\r\nb", {u"a", u"", u"b"}},
      {"no break after the last line", u"a\r\nb", {u"a", u"b"}},
      {"other code units are no breaks",
       u"a\u2028b\x0b"
       u"c",
       {u"a\u2028b\x0b"
        u"c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.name;
}

}  // namespace
}  // namespace spisator::core
