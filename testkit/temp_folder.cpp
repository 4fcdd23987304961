#include "temp_folder.h"

#include <windows.h>
#include <winioctl.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "host.h"
#include "ui/text_convert.h"

namespace test {

namespace {

using ui::Wide;

std::u16string Digits(unsigned long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The reason a test cannot go on, with the path it concerns.
[[noreturn]] void Fail(const char* what, const std::u16string& path) {
  std::string message = what;
  message += ": ";
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, Wide(path), static_cast<int>(path.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, Wide(path), static_cast<int>(path.size()), narrow.data(), size,
                        nullptr, nullptr);
  throw std::runtime_error(message + narrow);
}

// The system's temp folder with its long names (the folder dialog shows those), without the
// separator at the end.
std::u16string TempRoot() {
  wchar_t temp[MAX_PATH]{}, longTemp[MAX_PATH]{};
  ::GetTempPathW(MAX_PATH, temp);
  if (::GetLongPathNameW(temp, longTemp, MAX_PATH) == 0) ::lstrcpyW(longTemp, temp);
  std::u16string root = ui::FromWide(longTemp);
  if (!root.empty() && root.back() == u'\\') root.pop_back();
  return root;
}

void RemoveTree(const std::u16string& path) {
  WIN32_FIND_DATAW data;
  const std::u16string pattern = Long(path + u"\\*");
  HANDLE find = ::FindFirstFileW(Wide(pattern), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::u16string name = ui::FromWide(data.cFileName);
      if (name == u"." || name == u"..") continue;
      const std::u16string child = path + u"\\" + name;
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveTree(child);
      } else {
        ::SetFileAttributesW(Wide(Long(child)), FILE_ATTRIBUTE_NORMAL);
        if (!::DeleteFileW(Wide(Long(child)))) ::RemoveDirectoryW(Wide(Long(child)));
      }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(Wide(Long(path)));
}

}  // namespace

std::u16string Long(const std::u16string& path) { return u"\\\\?\\" + path; }

TempFolder::TempFolder() {
  static std::atomic<unsigned long> counter{0};
  path_ =
      TempRoot() + u"\\spisator-test-" + Digits(::GetCurrentProcessId()) + u"-" + Digits(counter++);
  ::CreateDirectoryW(Wide(path_), nullptr);
}

TempFolder::~TempFolder() {
  RemoveTree(path_);
  // A link to nowhere is invisible to Wine programs; the host removes what is left.
  if (!RunningUnderWine() || ::GetFileAttributesW(Wide(path_)) == INVALID_FILE_ATTRIBUTES) return;
  const std::string unix = UnixPath(path_);
  if (unix.find("/spisator-test-") != std::string::npos)
    RunHost(L"Z:\\bin\\rm", "rm -rf \"" + unix + "\"");
}

void TempFolder::File(const std::u16string& name, std::uint64_t size) const {
  HANDLE file = ::CreateFileW(Wide(Long(*this / name)), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("cannot create a test file", *this / name);
  std::vector<char> bytes(static_cast<std::size_t>(size), 'x');
  DWORD written = 0;
  if (size > 0)
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
}

void TempFolder::SparseFile(const std::u16string& name, std::uint64_t size) const {
  HANDLE file = ::CreateFileW(Wide(Long(*this / name)), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("cannot create a sparse test file", *this / name);
  DWORD ignored = 0;
  ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
  ::SetEndOfFile(file);
  ::CloseHandle(file);
}

void TempFolder::Folder(const std::u16string& name) const {
  if (!::CreateDirectoryW(Wide(Long(*this / name)), nullptr))
    Fail("cannot create a test folder", *this / name);
}

void TempFolder::Link(const std::u16string& name, const std::u16string& target) const {
  if (!RunningUnderWine()) {
    if (!::CreateSymbolicLinkW(Wide(*this / name), Wide(*this / target),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
      Fail("cannot create a symbolic link", *this / name);
    return;
  }
  // Wine starts host programs too: ln makes the link where Wine keeps the folder.
  const std::string folder = UnixPath(path_);
  std::string command = "ln -s \"" + folder + "/";
  for (char16_t c : target) command += static_cast<char>(c);
  command += "\" \"" + folder + "/";
  for (char16_t c : name) command += static_cast<char>(c);
  command += "\"";
  if (!RunHost(L"Z:\\bin\\ln", command)) Fail("cannot start the host's ln for", *this / name);
}

}  // namespace test
