// Another program that keeps the clipboard open: it opens it, says so through an event, and
// closes it when told to, or once it has held it for the milliseconds given as its argument
// (30 s without one).
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  const DWORD holdFor = argc > 1 ? static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10)) : 30000;
  HANDLE held = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, L"SpisatorTest.ClipboardHeld");
  HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, L"SpisatorTest.ClipboardRelease");
  if (held == nullptr || release == nullptr) return 2;
  // The clipboard may be open for a moment elsewhere (the system's own clipboard bridge).
  int attempts = 0;
  while (!::OpenClipboard(nullptr)) {
    if (++attempts == 100) return 3;
    ::Sleep(50);
  }
  ::SetEvent(held);
  ::WaitForSingleObject(release, holdFor);
  ::CloseClipboard();
  ::CloseHandle(held);
  ::CloseHandle(release);
  return 0;
}
