#include "core/highlight.h"

#include "core/size_label.h"

namespace spisator::core {

bool MatchesHighlight(std::u16string_view sizeLabel, int comboItemIndex) {
  if (sizeLabel == kNoSizeLabel && comboItemIndex == 5) return true;
  if (sizeLabel.size() < 3) return false;
  // The third code unit from the end tells the class: "G" of " (GB)", "(" of " (B)".
  const char16_t mark = sizeLabel[sizeLabel.size() - 3];
  return (mark == u'G' && comboItemIndex == 4) || (mark == u'M' && comboItemIndex == 3) ||
         (mark == u'K' && comboItemIndex == 2) || (mark == u'(' && comboItemIndex == 1);
}

}  // namespace spisator::core
