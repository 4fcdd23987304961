#include "core/text.h"

#include <algorithm>

namespace spisator::core {

std::u16string UpperCase(std::u16string_view text) {
  std::u16string result(text);
  for (char16_t& unit : result) {
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
  }
  return result;
}

std::u16string LowerCase(std::u16string_view text) {
  std::u16string result(text);
  for (char16_t& unit : result) {
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
  }
  return result;
}

std::u16string ExtractFileExt(std::u16string_view name) {
  // A dot before the last path or drive separator belongs to a folder name, not to the file.
  const std::size_t last = name.find_last_of(u".\\:");
  if (last == std::u16string_view::npos || name[last] != u'.') return {};
  return std::u16string(name.substr(last));
}

std::u16string ReverseText(std::u16string_view text) {
  return std::u16string(text.rbegin(), text.rend());
}

std::u16string IntToText(int value) {
  // Unsigned magnitude, so INT_MIN does not overflow when negated.
  unsigned int magnitude =
      value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
  char16_t digits[16];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::u16string result;
  result.reserve(count + 1);
  if (value < 0) result.push_back(u'-');
  while (count > 0) result.push_back(digits[--count]);
  return result;
}

std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    // CR LF, a lone CR or a lone LF each end one line.
    start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
  }
  return lines;
}

}  // namespace spisator::core
