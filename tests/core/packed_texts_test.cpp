#include "core/packed_texts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace spisator::core {
namespace {

std::vector<std::u16string> All(const PackedTexts& texts) {
  std::vector<std::u16string> all;
  std::u16string buffer;
  for (std::size_t i = 0; i < texts.Count(); ++i) all.emplace_back(texts.Read(i, buffer));
  return all;
}

TEST(PackedTexts, KeepsEveryTextAsItWasAdded) {
  const struct {
    const char* name;
    std::vector<std::u16string> texts;
  } cases[] = {
      {"none", {}},
      {"one", {u"N\\A"}},
      {"an empty text alone", {u""}},
      {"empty texts between others", {u"", u"a", u"", u"", u"b", u""}},
      {"size labels", {u"512 (B)", u"1.50 (KB)", u"N\\A", u"2.00 (GB)"}},
      {"beyond the BMP and a NUL", {u"\u017c\u00f3\u0142w \U0001F422", std::u16string(u"a\0b", 3)}},
      {"the last one-byte unit and the first wider one", {u"\u00ff", u"\u0100", u"\u00ff"}},
      {"a wide text between one-byte ones", {u"512 (B)", u"\u017c", u"N\\A", u"\u00e9t\u00e9"}},
      {"a text longer than the first growth", {std::u16string(1000, u'x'), u"y"}},
      {"a text longer than any chunk between short ones",
       {u"a", std::u16string(40000, u'l'), u"b", u"", std::u16string(70000, u'm'), u"c"}},
  };
  for (const auto& c : cases) {
    PackedTexts texts;
    for (const std::u16string& text : c.texts) EXPECT_TRUE(texts.Add(text)) << c.name;
    EXPECT_EQ(texts.Count(), c.texts.size()) << c.name;
    EXPECT_EQ(All(texts), c.texts) << c.name;
  }
}

// Texts of lengths that never divide a chunk, so that many begin a chunk after a rest too short
// for them, each checked against a plain copy.
TEST(PackedTexts, TextsAcrossManyChunksStayWhole) {
  PackedTexts texts;
  std::vector<std::u16string> expected;
  for (int i = 0; i < 20000; ++i) {
    std::u16string text(static_cast<std::size_t>((i * 7919) % 97),
                        static_cast<char16_t>(u'a' + i % 26));
    if (!text.empty()) text.back() = static_cast<char16_t>(u'0' + i % 10);
    ASSERT_TRUE(texts.Add(text));
    expected.push_back(std::move(text));
  }
  EXPECT_EQ(All(texts), expected);
}

// Texts in one byte a unit and texts with wider units in turn, of lengths that end chunks at
// every place, so that each kind of chunk meets each kind of text at its end.
TEST(PackedTexts, NarrowAndWideTextsMixedAcrossChunksStayWhole) {
  PackedTexts texts;
  std::vector<std::u16string> expected;
  for (int i = 0; i < 20000; ++i) {
    std::u16string text(static_cast<std::size_t>((i * 31) % 53), u'x');
    if (!text.empty()) text.back() = i % 7 == 0 ? u'\u0142' : static_cast<char16_t>(0xE0 + i % 32);
    ASSERT_TRUE(texts.Add(text));
    expected.push_back(std::move(text));
  }
  EXPECT_EQ(All(texts), expected);
  EXPECT_EQ(texts.Get(7), expected[7]);
  EXPECT_EQ(texts.Get(8), expected[8]);
}

TEST(PackedTexts, ClearEmptiesAndTheListFillsAgain) {
  PackedTexts texts;
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(texts.Add(u"before"));
  texts.Clear();
  EXPECT_EQ(texts.Count(), 0u);
  ASSERT_TRUE(texts.Add(u"after"));
  ASSERT_TRUE(texts.Add(u""));
  EXPECT_EQ(All(texts), (std::vector<std::u16string>{u"after", u""}));
}

TEST(PackedTexts, RefusesATextBeyondItsLimitAndStaysAsItWas) {
  const struct {
    const char* name;
    std::size_t limit;
    std::vector<std::u16string> texts;
    std::vector<bool> added;
  } cases[] = {
      {"up to the limit exactly", 5, {u"abc", u"de"}, {true, true}},
      {"one unit over", 5, {u"abc", u"def"}, {true, false}},
      {"a refused text does not block a shorter one",
       5,
       {u"abc", u"def", u"d"},
       {true, false, true}},
      {"an empty text fits a full list", 3, {u"abc", u"", u"x"}, {true, true, false}},
      {"a text longer than the limit alone", 2, {u"abc", u"ab"}, {false, true}},
      {"no room at all", 0, {u"", u"a"}, {true, false}},
  };
  for (const auto& c : cases) {
    PackedTexts texts(c.limit);
    std::vector<std::u16string> kept;
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(texts.Add(c.texts[i]), c.added[i]) << c.name << ", text " << i;
      if (c.added[i]) kept.push_back(c.texts[i]);
    }
    EXPECT_EQ(All(texts), kept) << c.name;
  }
}

TEST(PackedTexts, AMillionShortLabelsCostLittleMoreThanTheirText) {
  PackedTexts texts;
  std::size_t codeUnits = 0;
  for (int i = 0; i < 1000000; ++i) {
    const std::u16string_view label = i % 2 ? u"512 (B)" : u"1.50 (KB)";
    codeUnits += label.size();
    ASSERT_TRUE(texts.Add(label));
  }
  EXPECT_EQ(texts.Get(999999), u"512 (B)");
  EXPECT_EQ(texts.Get(0), u"1.50 (KB)");
  // One byte a code unit, their ends, and what growth keeps in reserve: at most one chunk of
  // texts and half the ends again.
  EXPECT_LE(texts.MemoryBytes(), codeUnits * 101 / 100 + 32 * 1024 + texts.Count() * 6 + 1024);
  EXPECT_GE(texts.MemoryBytes(), codeUnits + texts.Count() * 4);
}

}  // namespace
}  // namespace spisator::core
