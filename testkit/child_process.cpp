#include "child_process.h"

namespace test {

ChildProcess::ChildProcess(std::wstring commandLine, const ChildOptions& options) {
  if (options.endsWithUs) {
    job_ = ::CreateJobObjectW(nullptr, nullptr);
    if (job_ != nullptr) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      ::SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    }
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  if (options.output != nullptr) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = options.output;
    startup.hStdError = options.output;
  }
  // Suspended until it is in the job, so that not even its first instructions run outside it.
  const DWORD flags = job_ != nullptr ? CREATE_SUSPENDED : 0;
  started_ = ::CreateProcessW(options.program, commandLine.data(), nullptr, nullptr,
                              options.output != nullptr, flags, nullptr, nullptr, &startup,
                              &info_) != FALSE;
  if (!started_) return;
  if (job_ == nullptr) return;
  ::AssignProcessToJobObject(job_, info_.hProcess);
  ::ResumeThread(info_.hThread);
}

ChildProcess::~ChildProcess() {
  if (started_) {
    if (Running()) Terminate();
    ::WaitForSingleObject(info_.hProcess, 10000);
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
  }
  if (job_ != nullptr) ::CloseHandle(job_);
}

bool ChildProcess::Running() const {
  return started_ && ::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

DWORD ChildProcess::ExitCode(DWORD ms) const {
  if (!started_) return STILL_ACTIVE;
  ::WaitForSingleObject(info_.hProcess, ms);
  DWORD code = STILL_ACTIVE;
  ::GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

void ChildProcess::Terminate() const {
  if (started_) ::TerminateProcess(info_.hProcess, 1);
}

std::wstring BesideThisProgram(const wchar_t* file) {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self);
  path.resize(path.find_last_of(L'\\') + 1);
  return path + file;
}

std::wstring ThisProgramWith(const std::wstring& arguments) {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  return L"\"" + std::wstring(self) + L"\" " + arguments;
}

}  // namespace test
