#include "core/join.h"

namespace spisator::core {

namespace {

constexpr std::u16string_view kLineEnd = u"\r\n";

// Each row is read once (reading may be what costs, as from a list control); the text grows
// geometrically, so the copying stays linear in its length.
std::u16string JoinWith(std::size_t rowCount, const RowReader& row, std::u16string_view between,
                        std::u16string_view after, std::size_t expectedLength) {
  std::u16string text;
  text.reserve(expectedLength);
  for (std::size_t i = 0; i < rowCount; ++i) {
    if (i != 0) text += between;
    text += row(i);
    text += after;
  }
  return text;
}

}  // namespace

std::u16string JoinRows(std::size_t rowCount, const RowReader& row, std::u16string_view separator,
                        std::size_t expectedLength) {
  return JoinWith(rowCount, row, separator, {}, expectedLength);
}

std::u16string JoinRowsAsLines(std::size_t rowCount, const RowReader& row,
                               std::size_t expectedLength) {
  return JoinWith(rowCount, row, {}, kLineEnd, expectedLength);
}

}  // namespace spisator::core
