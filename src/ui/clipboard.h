// The system clipboard, holding one UTF-16 text at a time.
#pragma once

#include <windows.h>

#include <string_view>

#include "ui/types.h"

namespace ui {

class TClipboard : public TObject {
 public:
  // Opens the clipboard, empties it and closes it. While another program holds the clipboard,
  // opening is tried again for about half a second before "Cannot open clipboard: ..." is raised.
  void Clear();
  // Places `text` up to its first NUL as the clipboard's one item, CF_UNICODETEXT, replacing
  // everything on it; the clipboard is opened as by Clear and held only while the item is handed
  // over. Raises "Cannot open clipboard: ..." or "Out of system resources" on failure.
  void SetTextBuf(const char16_t* text);

 private:
  class Session;
};

}  // namespace ui
