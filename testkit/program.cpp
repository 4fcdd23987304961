#include "program.h"

namespace test {

std::wstring ClassOf(HWND window) {
  wchar_t name[128]{};
  ::GetClassNameW(window, name, 128);
  return name;
}

std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &length)) return {};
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

Program::Program() {
  job_ = ::CreateJobObjectW(nullptr, nullptr);
  if (job_ != nullptr) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  std::wstring line = L"\"" + ProgramPath() + L"\"";
  // Suspended until it is in the job, so that not even its first instructions run outside it.
  started_ = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                              nullptr, nullptr, &startup, &info_) != FALSE;
  if (!started_) return;
  if (job_ != nullptr) ::AssignProcessToJobObject(job_, info_.hProcess);
  ::ResumeThread(info_.hThread);
}

Program::~Program() {
  if (started_) {
    if (Running()) ::TerminateProcess(info_.hProcess, 1);
    ::WaitForSingleObject(info_.hProcess, 10000);
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
  }
  if (job_ != nullptr) ::CloseHandle(job_);
}

bool Program::Running() const { return ::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }

HWND Program::TopWindow(const wchar_t* windowClass, const wchar_t* caption, int ms) const {
  return WaitFor([&] { return TopWindowOf(Id(), windowClass, caption); }, ms);
}

HWND Program::MainWindow(int ms) const { return TopWindow(L"SpisatorForm", L"Spisator ....", ms); }

DWORD Program::ExitCode(int ms) const {
  ::WaitForSingleObject(info_.hProcess, static_cast<DWORD>(ms));
  DWORD code = STILL_ACTIVE;
  ::GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

}  // namespace test
