// Text helpers with the folding and extension rules of the listing.
// Case folding touches ASCII letters only; everything else compares code unit by code unit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace spisator::core {

// 'A'..'Z' become 'a'..'z'; every other code unit stays as it is.
constexpr char16_t LowerCaseUnit(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// 'A'..'Z' become 'a'..'z'; every other code unit stays as it is.
std::u16string LowerCase(std::u16string_view text);

// The text from the last '.' to the end, the dot included, when the last of '.', '\\' and ':'
// in the name is a '.'; otherwise empty.
std::u16string ExtractFileExt(std::u16string_view name);

// Appends the decimal digits of `value`: no sign, no padding, "0" for zero.
void AppendDecimal(std::u16string& out, std::uint64_t value);

// Decimal text of a signed 32-bit number ("%i").
std::u16string IntToText(int value);

// The lines of a text as a multi-line edit shows them: CR LF, a lone CR or a lone LF each end one
// line; an empty text has no lines, and an empty line after the last line break does not count.
std::vector<std::u16string> SplitLines(std::u16string_view text);

}  // namespace spisator::core
