/*
 * Starts the program from the build folder and finds its windows from outside, by process, class
 * and text. Program::TopWindow polls TopWindowOf, which compares the texts of the windows that
 * TopWindowsOf collects. Texts are asked for by message with a time limit.
 */
#include "program.h"

namespace test {

std::wstring ClassOf(HWND window) {
  wchar_t name[128]{};
  ::GetClassNameW(window, name, 128);
  return name;
}

std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  // A window that does not answer within 5 seconds gives an empty text, so a hung program cannot
  // block the test here for ever.
  if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &length)) return {};
  // WM_GETTEXT's size includes the final null, its answer does not: for "abc" 4 goes in, 3 comes
  // back, and the resize cuts the null off.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  ::SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                        SMTO_NORMAL, 5000, &copied);
  text.resize(copied);
  return text;
}

DWORD ProcessOf(HWND window) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  return process;
}

std::vector<HWND> TopWindowsOf(DWORD process, const wchar_t* windowClass) {
  struct Search {
    DWORD process;
    const wchar_t* windowClass;
    std::vector<HWND> found;
  } search{process, windowClass, {}};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        if (ProcessOf(window) == s.process && ::IsWindowVisible(window) &&
            ClassOf(window) == s.windowClass)
          s.found.push_back(window);
        // TRUE keeps the enumeration going after a match, so that all matches are collected.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND TopWindowOf(DWORD process, const wchar_t* windowClass, const wchar_t* caption) {
  for (HWND window : TopWindowsOf(process, windowClass)) {
    if (TextOf(window) == caption) return window;
  }
  return nullptr;
}

std::wstring ProgramPath() {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self);
  path.resize(path.find_last_of(L'\\'));  // .../tests/<kind>
  path.resize(path.find_last_of(L'\\'));  // .../tests
  path.resize(path.find_last_of(L'\\'));  // build folder
  return path + L"\\src\\app\\spisator.exe";
}

// The quotes keep a path with spaces one argument.
Program::Program() : process_(L"\"" + ProgramPath() + L"\"") {}

HWND Program::TopWindow(const wchar_t* windowClass, const wchar_t* caption, int ms) const {
  return WaitFor([&] { return TopWindowOf(Id(), windowClass, caption); }, ms);
}

HWND Program::MainWindow(int ms) const { return TopWindow(L"SpisatorForm", L"Spisator ....", ms); }

}  // namespace test
