#include "core/progress_text.h"

#include "core/text.h"

namespace spisator::core {

namespace {

// Digits of `count` in groups of three parted by no-break spaces, from five digits on, as Polish
// text writes them: 1234, 12 345, 1 234 567.
std::u16string GroupedCount(std::uint64_t count) {
  std::u16string digits;
  AppendDecimal(digits, count);
  if (digits.size() < 5) return digits;
  std::u16string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += u'\u00A0';
    grouped += digits[i];
  }
  return grouped;
}

// "pozycję", "pozycje" or "pozycji", as the count takes it.
std::u16string_view EntriesWord(std::uint64_t count) {
  if (count == 1) return u"pozycję";
  const std::uint64_t tens = count % 100;
  const std::uint64_t ones = count % 10;
  if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) return u"pozycje";
  return u"pozycji";
}

}  // namespace

std::u16string LoadProgressText(std::u16string_view path, std::uint64_t entriesRead) {
  std::u16string text(path);
  text += u" — wczytano ";
  text += GroupedCount(entriesRead);
  text += u' ';
  text += EntriesWord(entriesRead);
  text += u'…';
  return text;
}

}  // namespace spisator::core
