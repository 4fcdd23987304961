#include "core/text.h"

namespace spisator::core {

std::u16string LowerCase(std::u16string_view text) {
  std::u16string result(text);
  for (char16_t& unit : result) unit = LowerCaseUnit(unit);
  return result;
}

std::u16string ExtractFileExt(std::u16string_view name) {
  // A dot before the last path or drive separator belongs to a folder name, not to the file.
  const std::size_t last = name.find_last_of(u".\\:");
  if (last == std::u16string_view::npos || name[last] != u'.') return {};
  return std::u16string(name.substr(last));
}

void AppendDecimal(std::u16string& out, std::uint64_t value) {
  char16_t digits[20];  // 2^64 - 1 has 20 digits
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) out.push_back(digits[--count]);
}

std::u16string IntToText(int value) {
  // Unsigned magnitude, so INT_MIN does not overflow when negated.
  const unsigned int magnitude =
      value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
  std::u16string result;
  result.reserve(11);  // "-2147483648"
  if (value < 0) result.push_back(u'-');
  AppendDecimal(result, magnitude);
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
