// Another program that keeps the clipboard open: it opens it, says so through an event, and
// closes it when told to (or after 30 s).
#include <windows.h>

int wmain() {
  HANDLE held = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, L"SpisatorTest.ClipboardHeld");
  HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, L"SpisatorTest.ClipboardRelease");
  if (held == nullptr || release == nullptr) return 2;
  if (!::OpenClipboard(nullptr)) return 3;
  ::SetEvent(held);
  ::WaitForSingleObject(release, 30000);
  ::CloseClipboard();
  ::CloseHandle(held);
  ::CloseHandle(release);
  return 0;
}
