// Another program watching a window through a long Load, as the system and a user see it: is the
// window hung (IsHungAppWindow), does it answer WM_NULL and how fast, what does its label say
// (WM_GETTEXT, which waits while the owner is busy, unlike GetWindowTextW), how many rows its list
// holds (LB_GETCOUNT) and whether the list's first row is drawn on the screen while the label
// still shows the progress. Once that row is drawn it also moves the pointer over the list and asks
// the list and the window to repaint at once, as a user's hand, a screen reader or a window
// switcher does; before, the list paints only by itself. With the action "endsession" it sends a
// session-end query once the label has shown `actAfter` different progress texts, and notes the
// answer. It writes what it saw to the report file and ends when the test sets the done event (or
// after two minutes). The window's answers are timed, and its hangs counted, only once the test
// sets the answering event, as its thread goes on to handle the window's messages: before, the
// test's own code runs on that thread. Each of those looks also times, in the same way, the test's
// reference window, whose thread only answers (testkit/answer_clock.h): what any thread waited
// on this machine over the same period.
//
//   load_watcher.exe <window> <label> <list> <none|endsession> <actAfter> <report> <done event>
//                    <answering event> <reference window>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "answer_clock.h"
#include "clock.h"

namespace {

// The colour of a row's size badge (the row painter's green, RGB 0, 220, 0) as a 32-bit DIB
// holds it: blue in the low byte.
constexpr std::uint32_t kBadge = (0u << 16) | (220u << 8) | 0u;
// Badge pixels that show a row drawn, not a stray pixel.
constexpr int kBadgePixels = 6;

HWND ParseWindow(const wchar_t* text) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::wcstoull(text, nullptr, 16)));
}

std::wstring LabelText(HWND label) {
  // Room to spare: a text that grows between two looks is not cut to an older length.
  wchar_t text[2048]{};
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutW(label, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                             2000, &copied))
    return L"";
  return text;
}

bool IsProgress(const std::wstring& text) {
  return text.find(L" \u2014 wczytano ") != std::wstring::npos;
}

// The pixels of the list's first row as they are on the screen, read with one BitBlt.
int BadgePixelsOfTheFirstRow(HWND list) {
  DWORD_PTR rowHeight = 0;
  if (!::SendMessageTimeoutW(list, LB_GETITEMHEIGHT, 0, 0, SMTO_NORMAL, 2000, &rowHeight) ||
      rowHeight == 0 || rowHeight > 200)
    return 0;
  RECT client{};
  ::GetClientRect(list, &client);
  POINT origin{0, 0};
  ::ClientToScreen(list, &origin);
  const int width = client.right;
  const int height = static_cast<int>(rowHeight);
  if (width <= 0) return 0;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  int count = 0;
  if (bitmap != nullptr) {
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    ::GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    for (int i = 0; i < width * height; ++i)
      if ((pixels[i] & 0xFFFFFF) == kBadge) ++count;
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
  }
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return count;
}

// Pointer moves and repaint requests, from a thread of their own: under Wine a repaint with
// RDW_UPDATENOW waits for a window that is busy, and the looks of the main loop must keep their
// pace. It starts once `go` is set.
struct Poker {
  HWND window;
  HWND list;
  HANDLE done;
  std::atomic<bool> go{false};
  static DWORD WINAPI Run(void* self) {
    auto& p = *static_cast<Poker*>(self);
    for (int step = 0; ::WaitForSingleObject(p.done, 50) == WAIT_TIMEOUT; ++step) {
      if (!p.go.load()) continue;
      RECT area{};
      ::GetWindowRect(p.list, &area);
      const int x = (area.left + area.right) / 2 + (step % 2 == 0 ? 5 : -5);
      const int y = (area.top + area.bottom) / 2;
      INPUT move{};
      move.type = INPUT_MOUSE;
      move.mi.dx = MulDiv(x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
      move.mi.dy = MulDiv(y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
      move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
      ::SendInput(1, &move, sizeof(INPUT));
      ::RedrawWindow(p.list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      ::RedrawWindow(p.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    return 0;
  }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 10) return 2;
  HWND window = ParseWindow(argv[1]);
  HWND label = ParseWindow(argv[2]);
  HWND list = ParseWindow(argv[3]);
  const std::wstring action = argv[4];
  const int actAfter = static_cast<int>(std::wcstol(argv[5], nullptr, 10));
  const wchar_t* reportPath = argv[6];
  HANDLE done = ::OpenEventW(SYNCHRONIZE, FALSE, argv[7]);
  HANDLE answering = ::OpenEventW(SYNCHRONIZE, FALSE, argv[8]);
  if (done == nullptr || answering == nullptr) return 3;
  test::AnswerClock answers(window, ParseWindow(argv[9]));

  Poker poker{window, list, done};
  HANDLE poking = ::CreateThread(nullptr, 0, &Poker::Run, &poker, 0, nullptr);
  int hung = 0;
  long long actedAt = 0;
  DWORD_PTR queryAnswer = 2;  // neither TRUE nor FALSE: not asked, or not answered
  std::vector<std::wstring> texts;
  // LB_GETCOUNT of the looks made while the label showed the progress before and after.
  std::vector<long long> rowsWhileLoading;
  long long paintedAt = 0;
  int progressTexts = 0;
  const long long start = test::Ticks();
  // After the done event, one more look: the label as the Load left it.
  bool last = false;
  while (!last) {
    last = ::WaitForSingleObject(done, 20) != WAIT_TIMEOUT ||
           test::TicksToMs(test::Ticks() - start) > 120000;
    if (::WaitForSingleObject(answering, 0) == WAIT_OBJECT_0) {
      if (::IsHungAppWindow(window)) ++hung;
      answers.Look(2000);
    }

    const std::wstring before = LabelText(label);
    if (!before.empty() && (texts.empty() || texts.back() != before)) {
      texts.push_back(before);
      if (IsProgress(before)) ++progressTexts;
    }
    DWORD_PTR rows = 0;
    const bool counted =
        ::SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_NORMAL, 2000, &rows) != 0;
    const int badge = paintedAt == 0 ? BadgePixelsOfTheFirstRow(list) : 0;
    if (IsProgress(before) && IsProgress(LabelText(label))) {
      if (counted) rowsWhileLoading.push_back(static_cast<long long>(rows));
      if (paintedAt == 0 && badge >= kBadgePixels) {
        paintedAt = test::Ticks();
        poker.go.store(true);
      }
    }

    if (actedAt == 0 && action == L"endsession" && progressTexts >= actAfter) {
      actedAt = test::Ticks();
      // The box the query raises is answered by the test; the query waits for it.
      if (!::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_NORMAL,
                                 20000, &queryAnswer))
        queryAnswer = 2;
    }
  }

  if (poking != nullptr) {
    ::WaitForSingleObject(poking, 10000);
    ::CloseHandle(poking);
  }

  std::wstring report;
  report += L"hung " + std::to_wstring(hung) + L"\n";
  report += L"unanswered " + std::to_wstring(answers.Unanswered()) + L"\n";
  report += L"slowest " + std::to_wstring(static_cast<long long>(answers.WindowMs())) + L"\n";
  report += L"reference " + std::to_wstring(static_cast<long long>(answers.ReferenceMs())) + L"\n";
  report += L"looks " + std::to_wstring(answers.Looks()) + L"\n";
  report += L"acted " + std::to_wstring(actedAt) + L"\n";
  report += L"answer " + std::to_wstring(static_cast<unsigned long long>(queryAnswer)) + L"\n";
  report += L"painted " + std::to_wstring(paintedAt) + L"\n";
  for (const long long rows : rowsWhileLoading) report += L"rows " + std::to_wstring(rows) + L"\n";
  for (const std::wstring& text : texts) report += L"text " + text + L"\n";
  HANDLE file = ::CreateFileW(reportPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 4;
  DWORD written = 0;
  ::WriteFile(file, report.data(), static_cast<DWORD>(report.size() * sizeof(wchar_t)), &written,
              nullptr);
  ::CloseHandle(file);
  ::CloseHandle(done);
  ::CloseHandle(answering);
  return 0;
}
