// Small helpers over the windows of another process, its texts and the clipboard.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "program.h"

namespace e2e {

// The direct children of `parent`, in z-order.
std::vector<HWND> ChildrenOf(HWND parent);
// The child of `parent` of `windowClass` that shows `text`; null when there is none.
HWND ChildOf(HWND parent, const wchar_t* windowClass, const std::wstring& text);
// The window rectangle of `window` in the client coordinates of `parent`.
RECT RectIn(HWND window, HWND parent);
using test::Lower;
using test::Narrow;

bool PutOnClipboard(const std::wstring& text);
// The clipboard's text, or a note saying why there is none.
std::wstring TextOnClipboard();

}  // namespace e2e
