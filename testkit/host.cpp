/*
 * Tells Wine by an export that Wine's kernel32 has, and uses that same export to turn Windows
 * paths into host paths. Host programs are started through ChildProcess and waited for, and a
 * drive's type is polled under Wine, where it may change shortly after start.
 */
#include "host.h"

#include "child_process.h"
#include "ui/text_convert.h"

namespace test {

namespace {

using UnixFileName = char* (*)(const wchar_t*);

UnixFileName WineUnixFileName() {
  return reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}

}  // namespace

bool RunningUnderWine() { return WineUnixFileName() != nullptr; }

std::string UnixPath(const std::u16string& path) {
  const UnixFileName convert = WineUnixFileName();
  if (convert == nullptr) return {};
  char* name = convert(ui::Wide(path));
  // The name must be copied before the buffer goes back to the process heap.
  std::string result = name != nullptr ? name : "";
  ::HeapFree(::GetProcessHeap(), 0, name);
  return result;
}

bool RunHost(const wchar_t* program, const std::string& commandLine, DWORD waitMs,
             std::string* why) {
  // Not in a job: Wine hands the host's process over as it likes, and the handle may end early.
  ChildOptions options;
  options.program = program;
  options.endsWithUs = false;
  const ChildProcess host(std::wstring(commandLine.begin(), commandLine.end()), options);
  if (!host.Started()) {
    if (why != nullptr) *why = host.Why();
    return false;
  }
  // The exit status is dropped: true means only that the program started.
  host.ExitCode(waitMs);
  return true;
}

UINT DriveTypeOnceItIs(const wchar_t* root, UINT expected, DWORD waitMs) {
  const ULONGLONG until = ::GetTickCount64() + waitMs;
  for (;;) {
    const UINT type = ::GetDriveTypeW(root);
    // The type is read before the clock, so a waitMs of 0 still gives one real answer.
    if (type == expected || !RunningUnderWine() || ::GetTickCount64() >= until) return type;
    ::Sleep(50);
  }
}

}  // namespace test
