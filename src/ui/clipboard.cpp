#include "ui/clipboard.h"

#include <cstring>
#include <string>

#include "ui/application.h"
#include "ui/exception.h"
#include "ui/handle.h"
#include "ui/system_error.h"

namespace ui {

namespace {

// Clipboard managers, the system's clipboard history and remote-desktop clients open the
// clipboard for a moment after every change, so a refusal is tried again for about half a second
// before it counts.
constexpr int kOpenAttempts = 10;
constexpr DWORD kOpenRetryDelayMs = 50;

}  // namespace

// Opens the clipboard for the application's window and empties it, trying again while another
// program holds it; closes it on every way out. A clipboard that opens but cannot be emptied was
// not ours to write, and counts as one that did not open.
class TClipboard::Session {
 public:
  Session() {
    HWND owner = Application != nullptr ? Application->MainWindow() : nullptr;
    for (int attempt = 1;; ++attempt) {
      DWORD error = 0;
      if (::OpenClipboard(owner)) {
        if (::EmptyClipboard()) return;
        error = ::GetLastError();
        ::CloseClipboard();
      } else {
        error = ::GetLastError();
      }
      if (attempt == kOpenAttempts)
        throw Exception(u"Cannot open clipboard: " + SystemErrorText(error, u"error"));
      ::Sleep(kOpenRetryDelayMs);
    }
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() { ::CloseClipboard(); }
};

void TClipboard::Clear() { Session session; }

void TClipboard::SetTextBuf(const char16_t* text) {
  // The block is made and filled before the clipboard is opened, so that it is held only for as
  // long as the system takes to take the block.
  const std::size_t length = std::char_traits<char16_t>::length(text);
  const std::size_t bytes = (length + 1) * sizeof(char16_t);
  UniqueGlobal memory(::GlobalAlloc(GMEM_MOVEABLE, bytes));
  if (!memory) throw Exception(u"Out of system resources");
  void* target = ::GlobalLock(memory.get());
  if (target == nullptr) throw Exception(u"Out of system resources");
  std::memcpy(target, text, bytes);
  ::GlobalUnlock(memory.get());

  Session session;
  // The system owns the memory once it has taken it; until then it is ours to free.
  if (::SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr)
    throw Exception(u"Out of system resources");
  memory.release();
}

}  // namespace ui
