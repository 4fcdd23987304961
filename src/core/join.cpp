#include "core/join.h"

namespace spisator::core {

namespace {

constexpr std::u16string_view kLineEnd = u"\r\n";

// One pass for the length and one to copy, so the text is allocated once however many rows.
std::u16string JoinWith(std::size_t rowCount, const RowReader& row, std::u16string_view between,
                        std::u16string_view after) {
  if (rowCount == 0) return {};
  std::size_t total = between.size() * (rowCount - 1) + after.size() * rowCount;
  for (std::size_t i = 0; i < rowCount; ++i) total += row(i).size();

  std::u16string text;
  text.reserve(total);
  for (std::size_t i = 0; i < rowCount; ++i) {
    if (i != 0) text += between;
    text += row(i);
    text += after;
  }
  return text;
}

RowReader ReaderOf(const std::vector<std::u16string>& rows) {
  return [&rows](std::size_t index) { return std::u16string_view(rows[index]); };
}

}  // namespace

std::u16string JoinRows(std::size_t rowCount, const RowReader& row, std::u16string_view separator) {
  return JoinWith(rowCount, row, separator, {});
}

std::u16string JoinRows(const std::vector<std::u16string>& rows, std::u16string_view separator) {
  return JoinRows(rows.size(), ReaderOf(rows), separator);
}

std::u16string JoinRowsAsLines(std::size_t rowCount, const RowReader& row) {
  return JoinWith(rowCount, row, {}, kLineEnd);
}

std::u16string JoinRowsAsLines(const std::vector<std::u16string>& rows) {
  return JoinRowsAsLines(rows.size(), ReaderOf(rows));
}

}  // namespace spisator::core
