/*
 * Starts a child process, holds its handles and, unless told otherwise, ties its life to this
 * process through a job object. The constructor leaves the work to Start, where Fail records the
 * reason for a failed call and Abandon also disposes of a child that already exists. Afterwards
 * `started_` decides whether the other methods and the destructor may use the process handle. The
 * job handle is looked after separately, since it can exist even when the start failed.
 */
#include "child_process.h"

#include <cwctype>

namespace test {

namespace {

// The system's text for an error code, without its line break.
std::wstring SystemText(DWORD error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the function stores the address of a buffer it allocates, hence the cast
  // and the LocalFree below. For a code without a text it returns 0, which leads to the fallback
  // text.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring result(text, length);
  ::LocalFree(text);
  while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r')) result.pop_back();
  return result.empty() ? L"no text for it" : result;
}

}  // namespace

ChildProcess::ChildProcess(std::wstring commandLine, const ChildOptions& options) {
  started_ = Start(commandLine, options);
}

bool ChildProcess::Start(std::wstring& commandLine, const ChildOptions& options) {
  const std::wstring asGiven = commandLine;  // CreateProcessW may write into its copy
  if (options.endsWithUs) {
    job_ = ::CreateJobObjectW(nullptr, nullptr);
    if (job_ == nullptr) return Fail("CreateJobObjectW", asGiven);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Closing the last handle to the job ends every process in it. The system closes this
    // process's handles however it ends, so the child goes even after a crash.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits,
                                   sizeof(limits)))
      return Fail("SetInformationJobObject", asGiven);
  }
  // Of this process's inheritable handles the child gets only its output: a child that held
  // another (the write end of some other child's pipe) would keep it open for as long as it runs.
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  std::string attributes;
  DWORD flags = 0;
  if (options.output != nullptr) {
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdOutput = options.output;
    startup.StartupInfo.hStdError = options.output;
    // The first call is given no list and only reports how many bytes a list for one attribute
    // takes; the second one sets up the list in the string's memory.
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributes.resize(size);
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (!::InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size))
      return Fail("InitializeProcThreadAttributeList", asGiven);
    HANDLE output = options.output;
    const bool listed =
        ::UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                    &output, sizeof(output), nullptr, nullptr) != FALSE;
    if (!listed) {
      // The error is recorded before the list is deleted, because Fail reads GetLastError, which a
      // later call may overwrite. The same order is kept after CreateProcessW.
      Fail("UpdateProcThreadAttribute", asGiven);
      ::DeleteProcThreadAttributeList(startup.lpAttributeList);
      return false;
    }
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  // Suspended until it is in the job, so that not even its first instructions run outside it.
  if (job_ != nullptr) flags |= CREATE_SUSPENDED;
  const bool created = ::CreateProcessW(options.program, commandLine.data(), nullptr, nullptr,
                                        options.output != nullptr, flags, nullptr, nullptr,
                                        &startup.StartupInfo, &info_) != FALSE;
  if (!created) Fail("CreateProcessW", asGiven);
  if (startup.lpAttributeList != nullptr) ::DeleteProcThreadAttributeList(startup.lpAttributeList);
  if (!created) return false;
  // Without a job the child was not created suspended, so it is already running and nothing is
  // left to do.
  if (job_ == nullptr) return true;
  // From here on a suspended child exists, so a failure has to go through Abandon: with `started_`
  // false the destructor would neither end it nor close its handles.
  if (!::AssignProcessToJobObject(job_, info_.hProcess))
    return Abandon("AssignProcessToJobObject", asGiven);
  // ResumeThread returns the previous suspend count, 1 for this child, and -1 when it fails.
  if (::ResumeThread(info_.hThread) == static_cast<DWORD>(-1))
    return Abandon("ResumeThread", asGiven);
  return true;
}

// Fail comes first, while the last error is still that of `call`. Clearing `info_` makes Id() and
// Handle() give 0 and null instead of values that are no longer valid.
bool ChildProcess::Abandon(const char* call, const std::wstring& commandLine) {
  Fail(call, commandLine);
  ::TerminateProcess(info_.hProcess, 1);
  ::WaitForSingleObject(info_.hProcess, 10000);
  ::CloseHandle(info_.hThread);
  ::CloseHandle(info_.hProcess);
  info_ = {};
  return false;
}

bool ChildProcess::Fail(const char* call, const std::wstring& commandLine) {
  // Read before anything else, since building the text calls the system again. The message then
  // reads like "CreateProcessW failed with error 2 (...) for helper.exe".
  error_ = ::GetLastError();
  why_ = std::string(call) + " failed with error " + std::to_string(error_) + " (" +
         Narrow(SystemText(error_)) + ") for " + Narrow(commandLine);
  return false;
}

ChildProcess::~ChildProcess() {
  if (started_) {
    // TerminateProcess only begins the end of a process, so the wait that follows gives it up to
    // 10 seconds to be gone.
    if (Running()) Terminate();
    ::WaitForSingleObject(info_.hProcess, 10000);
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
  }
  if (job_ != nullptr) ::CloseHandle(job_);
}

bool ChildProcess::Running() const {
  // A process handle is signalled once the process has ended, so a wait of 0 ms that times out
  // means it still runs.
  return started_ && ::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

DWORD ChildProcess::ExitCode(DWORD ms) const {
  if (!started_) return STILL_ACTIVE;
  ::WaitForSingleObject(info_.hProcess, ms);
  // STILL_ACTIVE is 259, so a child that itself exits with 259 looks unfinished here; Running()
  // tells the two apart.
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
  // Keeps the last backslash: "C:\t\a.exe" becomes "C:\t\".
  path.resize(path.find_last_of(L'\\') + 1);
  return path + file;
}

std::wstring ThisProgramWith(const std::wstring& arguments) {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The quotes keep a path with spaces together as the first word of the command line.
  return L"\"" + std::wstring(self) + L"\" " + arguments;
}

std::string Narrow(const std::wstring& text) {
  // The first call measures, the second converts. The length is passed explicitly, so no
  // terminating NUL is counted, and empty text gives an empty result.
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), narrow.data(),
                        size, nullptr, nullptr);
  return narrow;
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

}  // namespace test
