// The clipboard's text as another program puts it there and reads it back: through
// CF_UNICODETEXT, with the clipboard closed again on every way out.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace test {

struct ClipboardText {
  bool present = false;   // the clipboard was opened and holds a CF_UNICODETEXT item
  std::u16string text;    // the item up to its first NUL, or all of it when it has none
  std::size_t bytes = 0;  // the size of the item's memory
};

// Reads the clipboard, waiting up to `waitMs` while another program holds it open.
ClipboardText ReadClipboard(int waitMs = 0);

// Puts `text` and one NUL on the clipboard as CF_UNICODETEXT, with `owner` as the clipboard's
// owner, waiting up to `waitMs` while another program holds it open. False when it could not.
[[nodiscard]] bool PutOnClipboard(std::u16string_view text, HWND owner = nullptr, int waitMs = 0);

}  // namespace test
