// Paths of any length for the file APIs.
#pragma once

#include <string>

namespace spisator::core {

// An absolute path in the "\\?\" form, which the file APIs take at any length and with every
// name as it stands (a name may end in a dot or a blank where other systems made it). That form
// is not normalised by the system, so repeated separators are folded here. Other paths stay as
// they are.
std::u16string ToLongPath(const std::u16string& path);

}  // namespace spisator::core
