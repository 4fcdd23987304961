// Turning the rows of the list into one clipboard text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace spisator::core {

// Gives row `index`; the view needs to stay valid only until the next call.
using RowReader = std::function<std::u16string_view(std::size_t index)>;

// r0 + separator + r1 + ... + separator + rN-1; one row alone; no rows give the empty text.
// `expectedLength`, when known, lets the text be allocated once.
std::u16string JoinRows(std::size_t rowCount, const RowReader& row, std::u16string_view separator,
                        std::size_t expectedLength = 0);

// Every row followed by CR LF, the last one included; no rows give the empty text.
// `expectedLength`, when known, lets the text be allocated once.
std::u16string JoinRowsAsLines(std::size_t rowCount, const RowReader& row,
                               std::size_t expectedLength = 0);

}  // namespace spisator::core
