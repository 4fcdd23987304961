/*
 * Finds child windows by class and text, gives their position relative to a parent, and converts
 * between std::wstring and the UTF-16 strings of the clipboard helpers.
 */
#include "support/windows.h"

#include "clipboard.h"
#include "program.h"

namespace e2e {

using test::ClassOf;
using test::TextOf;

std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

HWND ChildOf(HWND parent, const wchar_t* windowClass, const std::wstring& text) {
  for (HWND child : ChildrenOf(parent)) {
    // If several children match, the first in z-order wins.
    if (ClassOf(child) == windowClass && TextOf(child) == text) return child;
  }
  return nullptr;
}

// A null source window means screen coordinates, and the count of 2 maps the rectangle's two
// corners as points.
RECT RectIn(HWND window, HWND parent) {
  RECT r{};
  ::GetWindowRect(window, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool PutOnClipboard(const std::wstring& text) {
  // Both character types are 16 bits wide on Windows, so surrogate pairs survive the copy.
  return test::PutOnClipboard(std::u16string(text.begin(), text.end()), nullptr, 5000);
}

std::wstring TextOnClipboard() {
  const test::ClipboardText clip = test::ReadClipboard(5000);
  if (!clip.present) return L"<no CF_UNICODETEXT on the clipboard, or it could not be opened>";
  return std::wstring(clip.text.begin(), clip.text.end());
}

}  // namespace e2e
