// The real spisator.exe in a process of its own, for the tests that start it and watch it from
// outside: started, its top-level windows found by class and caption, its exit status read, and
// ended by force when the test lets it go or dies.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "child_process.h"

namespace test {

// Milliseconds for a process to start or end, or a window to appear or go.
inline constexpr int kLongWait = 15000;

// Calls `find` every 50 ms until it gives something other than its default value or `ms` have
// passed, and returns what it gave last.
template <typename Find>
auto WaitFor(Find find, int ms = kLongWait) {
  for (int waited = 0;; waited += 50) {
    auto found = find();
    if (found || waited >= ms) return found;
    ::Sleep(50);
  }
}

std::wstring ClassOf(HWND window);
// The text as the window itself reports it (WM_GETTEXT is carried across processes, and unlike
// GetWindowTextW it is answered by the window as it is now).
std::wstring TextOf(HWND window);
DWORD ProcessOf(HWND window);
// The visible top-level windows of `process` of class `windowClass`, in z-order.
std::vector<HWND> TopWindowsOf(DWORD process, const wchar_t* windowClass);
// The first of those whose text is `caption`; nullptr when there is none.
HWND TopWindowOf(DWORD process, const wchar_t* windowClass, const wchar_t* caption);

// The spisator.exe of the build folder that holds the running test binary (tests/<kind>/).
std::wstring ProgramPath();

// One run of spisator.exe, as a child process of the test (see ChildProcess: a stray instance
// would turn every later start into a second one).
class Program {
 public:
  Program();

  bool Started() const { return process_.Started(); }
  // Why it did not start (see ChildProcess::Why); "" when it did.
  const std::string& Why() const { return process_.Why(); }
  DWORD Id() const { return process_.Id(); }
  HANDLE Handle() const { return process_.Handle(); }
  bool Running() const { return process_.Running(); }
  // The visible top-level window of the program with that class and caption, waited for up to
  // `ms`; nullptr when it did not come.
  HWND TopWindow(const wchar_t* windowClass, const wchar_t* caption, int ms = kLongWait) const;
  // The main window "Spisator ....", waited for up to `ms`.
  HWND MainWindow(int ms = kLongWait) const;
  // The exit status, or STILL_ACTIVE when the process has not ended within `ms`.
  DWORD ExitCode(int ms) const { return process_.ExitCode(static_cast<DWORD>(ms)); }

 private:
  ChildProcess process_;
};

}  // namespace test
