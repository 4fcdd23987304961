// Paths of any length for the file APIs.
#pragma once

#include <string>

namespace listing {

// `path` as the file APIs take it without the 260-character limit: from MAX_PATH on, in the
// "\\?\" form (which the system does not normalise, so repeated separators are folded first);
// shorter paths stay as they are.
std::u16string ToLongPath(const std::u16string& path);

}  // namespace listing
