// The system clipboard, holding one UTF-16 text at a time.
#pragma once

#include <windows.h>

#include <string_view>

#include "ui/types.h"

namespace ui {

class TClipboard : public TObject {
 public:
  // Opens the clipboard, empties it and closes it.
  void Clear();
  // Opens the clipboard, empties it, places `text` up to its first NUL as one CF_UNICODETEXT item
  // and closes it. Raises "Cannot open clipboard: ..." or "Out of system resources" on failure.
  void SetTextBuf(const char16_t* text);

 private:
  class Session;
};

}  // namespace ui
