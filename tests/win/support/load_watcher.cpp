// Another program watching a window through a long Load, as the system and a user see it: is the
// window hung (IsHungAppWindow), does it answer WM_NULL, what does its label say (WM_GETTEXT,
// which waits while the owner is busy, unlike GetWindowTextW). Once the label has shown
// `actAfter` different progress texts it acts: presses Esc (SendInput), sends a session-end query
// or a close. It also asks the list and the window to repaint at once, as a screen reader or a
// window switcher does, and moves the pointer over the list. It writes what it saw to the report
// file and ends when the test sets the done event (or after two minutes).
//
//   load_watcher.exe <window> <label> <list> <none|escape|endsession|close> <actAfter> <report>
//                    <done event>
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "clock.h"

namespace {

HWND ParseWindow(const wchar_t* text) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::wcstoull(text, nullptr, 16)));
}

void PressEscape() {
  INPUT keys[2]{};
  keys[0].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = VK_ESCAPE;
  keys[1] = keys[0];
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ::SendInput(2, keys, sizeof(INPUT));
}

struct Repainter {
  HWND window;
  HWND list;
  HANDLE done;
  static DWORD WINAPI Run(void* self) {
    const auto& r = *static_cast<Repainter*>(self);
    for (int step = 0; ::WaitForSingleObject(r.done, 50) == WAIT_TIMEOUT; ++step) {
      // The pointer moves over the list, as a user's hand does while waiting.
      RECT area{};
      ::GetWindowRect(r.list, &area);
      const int x = (area.left + area.right) / 2 + (step % 2 == 0 ? 5 : -5);
      const int y = (area.top + area.bottom) / 2;
      INPUT move{};
      move.type = INPUT_MOUSE;
      move.mi.dx = MulDiv(x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
      move.mi.dy = MulDiv(y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
      move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
      ::SendInput(1, &move, sizeof(INPUT));
      // What the system sends the control under the pointer as it moves there (Wine does not
      // send it during a look at the queue that leaves the move queued; Windows does).
      DWORD_PTR answer = 0;
      ::SendMessageTimeoutW(r.list, WM_SETCURSOR, reinterpret_cast<WPARAM>(r.list),
                            MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), SMTO_NORMAL, 2000, &answer);
      ::RedrawWindow(r.list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      ::RedrawWindow(r.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    return 0;
  }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 8) return 2;
  HWND window = ParseWindow(argv[1]);
  HWND label = ParseWindow(argv[2]);
  HWND list = ParseWindow(argv[3]);
  const std::wstring action = argv[4];
  const int actAfter = static_cast<int>(std::wcstol(argv[5], nullptr, 10));
  const wchar_t* reportPath = argv[6];
  HANDLE done = ::OpenEventW(SYNCHRONIZE, FALSE, argv[7]);
  if (done == nullptr) return 3;

  int hung = 0;
  // Pointer moves and repaint requests from a thread of their own: under Wine a repaint with
  // RDW_UPDATENOW waits for a window that is busy, and the looks below must keep their pace.
  Repainter repainter{window, list, done};
  HANDLE repainting = ::CreateThread(nullptr, 0, &Repainter::Run, &repainter, 0, nullptr);
  int unanswered = 0;
  double slowest = 0;
  long long actedAt = 0;
  std::vector<std::wstring> texts;
  int progressTexts = 0;
  const long long start = test::Ticks();
  // After the done event, one more look: the label as the Load left it.
  bool last = false;
  while (!last) {
    last = ::WaitForSingleObject(done, 20) != WAIT_TIMEOUT ||
           test::TicksToMs(test::Ticks() - start) > 120000;
    if (::IsHungAppWindow(window)) ++hung;
    DWORD_PTR result = 0;
    const long long asked = test::Ticks();
    if (!::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result)) ++unanswered;
    const double waited = test::TicksToMs(test::Ticks() - asked);
    if (waited > slowest) slowest = waited;

    wchar_t text[2048]{};
    if (::SendMessageTimeoutW(label, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                              2000, &result) &&
        (texts.empty() || texts.back() != text)) {
      texts.emplace_back(text);
      if (std::wcsstr(text, L" \u2014 wczytano ") != nullptr) ++progressTexts;
    }

    if (actedAt == 0 && action != L"none" && progressTexts >= actAfter) {
      actedAt = test::Ticks();
      if (action == L"escape") {
        PressEscape();
      } else if (action == L"endsession") {
        ::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_NORMAL, 5000,
                              &result);
      } else if (action == L"close") {
        ::SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, 5000, &result);
      }
    }
  }

  if (repainting != nullptr) {
    ::WaitForSingleObject(repainting, 10000);
    ::CloseHandle(repainting);
  }

  std::wstring report;
  report += L"hung " + std::to_wstring(hung) + L"\n";
  report += L"unanswered " + std::to_wstring(unanswered) + L"\n";
  report += L"slowest " + std::to_wstring(static_cast<long long>(slowest)) + L"\n";
  report += L"acted " + std::to_wstring(actedAt) + L"\n";
  for (const std::wstring& text : texts) report += L"text " + text + L"\n";
  HANDLE file = ::CreateFileW(reportPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 4;
  DWORD written = 0;
  ::WriteFile(file, report.data(), static_cast<DWORD>(report.size() * sizeof(wchar_t)), &written,
              nullptr);
  ::CloseHandle(file);
  ::CloseHandle(done);
  return 0;
}
