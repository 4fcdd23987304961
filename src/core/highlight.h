// Which size badges are drawn in the highlight colour for a choice of the highlight combo box.
#pragma once

#include <string_view>

namespace spisator::core {

// Combo item 5 marks "N\A"; 4, 3, 2 and 1 mark labels whose third code unit from the end is
// 'G', 'M', 'K' or '(' (GB, MB, KB, B). Item 0, and any other index, marks nothing.
bool MatchesHighlight(std::u16string_view sizeLabel, int comboItemIndex);

}  // namespace spisator::core
