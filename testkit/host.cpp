#include "host.h"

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
  std::string result = name != nullptr ? name : "";
  ::HeapFree(::GetProcessHeap(), 0, name);
  return result;
}

bool RunHost(const wchar_t* program, const std::string& commandLine, DWORD waitMs) {
  std::wstring line(commandLine.begin(), commandLine.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
    return false;
  ::WaitForSingleObject(process.hProcess, waitMs);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

}  // namespace test
