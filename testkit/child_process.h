// A program started by a test or a benchmark and waited for: the test binary again in another
// setting, a helper that acts from outside, a host program, the real spisator.exe. It belongs to
// a job that the system ends when this process ends in any way, so nothing it starts outlives
// the test, and it is ended by force if it is still running when the object goes. Every child
// of the tests is started here, so that a start that fails says why.
#pragma once

#include <windows.h>

#include <string>

namespace test {

struct ChildOptions {
  // The program to run; nullptr: the first word of the command line.
  const wchar_t* program = nullptr;
  // Where its standard output and error go (an inheritable handle, the only one of ours the child
  // inherits); nullptr: nowhere of ours.
  HANDLE output = nullptr;
  // In a job that ends it with this process. Off for a child that must itself outlive a job it
  // makes: jobs within jobs are not what every system and Wine version support.
  bool endsWithUs = true;
};

class ChildProcess {
 public:
  explicit ChildProcess(std::wstring commandLine, const ChildOptions& options = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return started_; }
  // When the start failed: the system's error code, and for a test's message the call that
  // failed, that code with the system's text, and the command line. 0 and "" when it started.
  DWORD Error() const { return error_; }
  const std::string& Why() const { return why_; }
  DWORD Id() const { return info_.dwProcessId; }
  HANDLE Handle() const { return info_.hProcess; }
  bool Running() const;
  // The exit status, or STILL_ACTIVE when the process has not ended within `ms`.
  DWORD ExitCode(DWORD ms) const;
  void Terminate() const;

 private:
  bool Start(std::wstring& commandLine, const ChildOptions& options);
  // Keeps GetLastError() of `call` and says so in Why(); returns false.
  bool Fail(const char* call, const std::wstring& commandLine);
  // Fail, for a child that was made but cannot be handed over: it is ended and let go.
  bool Abandon(const char* call, const std::wstring& commandLine);

  PROCESS_INFORMATION info_{};
  HANDLE job_ = nullptr;
  bool started_ = false;
  DWORD error_ = 0;
  std::string why_;
};

// This binary's folder with `file` at the end (a helper program built beside the test).
std::wstring BesideThisProgram(const wchar_t* file);
// The command line that runs this binary again with `arguments`.
std::wstring ThisProgramWith(const std::wstring& arguments);
// Text in UTF-8, for test messages.
std::string Narrow(const std::wstring& text);
// Text in lower case, for names that the system compares in any case.
std::wstring Lower(std::wstring text);

}  // namespace test
