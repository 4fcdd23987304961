// The system's own description of an error code, in the user's language.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace ui {

// The system's text for `error` without its closing full stop and line break; where the system
// has none, `fallbackWord`, a blank and the code in decimal ("error 5").
std::u16string SystemErrorText(DWORD error, std::u16string_view fallbackWord);

}  // namespace ui
