/*
 * Builds the memory block that WM_DROPFILES carries, a DROPFILES header followed by the paths in
 * UTF-16, and posts its handle to the window.
 */
#include "drop.h"

#include <shlobj.h>

#include <cstring>

namespace test {

void PostDrop(HWND window, const std::vector<std::u16string>& paths) {
  std::vector<char16_t> names;
  for (const auto& path : paths) {
    names.insert(names.end(), path.begin(), path.end());
    names.push_back(u'\0');
  }
  // An empty name ends the list: "a" and "b" become a, 0, b, 0, 0, which is 10 bytes after the
  // header.
  names.push_back(u'\0');
  HGLOBAL memory =
      ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size() * 2);
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size() * 2);
  ::GlobalUnlock(memory);
  ::PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

}  // namespace test
