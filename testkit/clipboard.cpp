/*
 * Reads and writes the clipboard's Unicode text, trying again while another program holds the
 * clipboard. PutOnClipboard fills its memory before opening, so that it keeps the clipboard from
 * others only while it empties it and places the text.
 */
#include "clipboard.h"

#include <cstring>

namespace test {

namespace {

bool OpenClipboardWithin(HWND owner, int waitMs) {
  // Tries at once and then every 50 ms, so 0 means a single try, and 120 means tries after 0, 50,
  // 100 and 150 ms.
  for (int waited = 0;; waited += 50) {
    if (::OpenClipboard(owner)) return true;
    if (waited >= waitMs) return false;
    ::Sleep(50);
  }
}

}  // namespace

ClipboardText ReadClipboard(int waitMs) {
  ClipboardText result;
  if (!OpenClipboardWithin(nullptr, waitMs)) return result;
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* text = static_cast<const char16_t*>(::GlobalLock(data))) {
      result.present = true;
      result.bytes = ::GlobalSize(data);
      // The block can be larger than its text and need not hold a NUL, so the search stops at the
      // block's end. The memory stays the clipboard's: it is unlocked but not freed.
      const std::size_t units = result.bytes / sizeof(char16_t);
      std::size_t length = 0;
      while (length < units && text[length] != u'\0') ++length;
      result.text.assign(text, length);
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return result;
}

bool PutOnClipboard(std::u16string_view text, HWND owner, int waitMs) {
  const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) return false;
  auto* chars = static_cast<char16_t*>(::GlobalLock(memory));
  if (chars == nullptr) {
    ::GlobalFree(memory);
    return false;
  }
  std::memcpy(chars, text.data(), text.size() * sizeof(char16_t));
  chars[text.size()] = u'\0';
  ::GlobalUnlock(memory);
  if (!OpenClipboardWithin(owner, waitMs)) {
    ::GlobalFree(memory);
    return false;
  }
  ::EmptyClipboard();
  // The system owns the memory once SetClipboardData has taken it, and only then.
  const bool placed = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  ::CloseClipboard();
  if (!placed) ::GlobalFree(memory);
  return placed;
}

}  // namespace test
