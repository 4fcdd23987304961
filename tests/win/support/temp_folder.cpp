/*
 * Makes a uniquely named folder under the user's temp path, fills it with files, sparse files,
 * folders and links on request, and removes the whole tree at the end. Links, and the removal of
 * what Windows calls cannot see, go through the host's own programs under Wine.
 */
#include "temp_folder.h"

#include <windows.h>
#include <winioctl.h>

#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include "core/text.h"
#include "host.h"

namespace test {

namespace {

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// Works depth first, because RemoveDirectoryW takes only an empty folder.
void RemoveTree(const std::u16string& path) {
  WIN32_FIND_DATAW data;
  const std::u16string pattern = Long(path + u"\\*");
  HANDLE find = ::FindFirstFileW(W(pattern), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::u16string name(reinterpret_cast<const char16_t*>(data.cFileName));
      // In a do-while, continue still evaluates the condition, so the search moves on.
      if (name == u"." || name == u"..") continue;
      const std::u16string child = path + u"\\" + name;
      // A link to a folder is not entered; otherwise the files of its target would be deleted.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveTree(child);
      } else {
        ::SetFileAttributesW(W(Long(child)), FILE_ATTRIBUTE_NORMAL);
        // DeleteFileW fails on a folder link, and RemoveDirectoryW then removes the link itself,
        // not its target.
        if (!::DeleteFileW(W(Long(child)))) ::RemoveDirectoryW(W(Long(child)));
      }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(W(Long(path)));
}

}  // namespace

void TempFolder::Link(const std::u16string& name, const std::u16string& target) const {
  if (!RunningUnderWine()) {
    ASSERT_TRUE(::CreateSymbolicLinkW(W(*this / name), W(*this / target),
                                      SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
    return;
  }
  // Wine starts host programs too: ln makes the link where Wine keeps the folder.
  const std::string folder = UnixPath(path_);
  std::string command = "ln -s \"" + folder + "/";
  // Each unit is cut to one byte, so names and targets must be ASCII.
  for (char16_t c : target) command += static_cast<char>(c);
  command += "\" \"" + folder + "/";
  for (char16_t c : name) command += static_cast<char>(c);
  command += "\"";
  // CreateProcessW may write to its command line, so it gets a buffer of its own.
  std::wstring line(command.begin(), command.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(::CreateProcessW(L"Z:\\bin\\ln", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
  ::WaitForSingleObject(process.hProcess, 10000);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
}

// The prefix lifts the MAX_PATH limit but also turns off path clean-up, so `path` must be absolute
// and use backslashes only.
std::u16string Long(const std::u16string& path) { return u"\\\\?\\" + path; }

TempFolder::TempFolder() {
  // Tells apart the folders of one process: process 4120 makes spisator-test-4120-0, then
  // spisator-test-4120-1.
  static std::atomic<int> counter{0};
  wchar_t base[MAX_PATH];
  ::GetTempPathW(MAX_PATH, base);
  std::u16string root(reinterpret_cast<const char16_t*>(base));
  // GetTempPathW ends its path with a backslash; kept, it would be doubled below.
  if (!root.empty() && root.back() == u'\\') root.pop_back();
  using spisator::core::IntToText;
  const std::u16string unique = u"spisator-test-" +
                                IntToText(static_cast<int>(::GetCurrentProcessId())) + u"-" +
                                IntToText(counter++);
  path_ = root + u"\\" + unique;
  ::CreateDirectoryW(W(path_), nullptr);
}

TempFolder::~TempFolder() {
  RemoveTree(path_);
  // A link to nowhere is invisible to Wine programs; the host removes what is left.
  if (!RunningUnderWine() || ::GetFileAttributesW(W(path_)) == INVALID_FILE_ATTRIBUTES) return;
  const std::string unix = UnixPath(path_);
  // rm -rf runs only on a path that contains the prefix given by the constructor.
  if (unix.find("/spisator-test-") != std::string::npos)
    RunHost(L"Z:\\bin\\rm", "rm -rf \"" + unix + "\"");
}

void TempFolder::File(const std::u16string& name, std::uint64_t size) const {
  HANDLE file = ::CreateFileW(W(Long(*this / name)), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot create a test file";
  // The content is held in memory and written in one call with a 32-bit length; SparseFile suits
  // large sizes.
  std::vector<char> bytes(static_cast<std::size_t>(size), 'x');
  DWORD written = 0;
  if (size > 0)
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
}

void TempFolder::SparseFile(const std::u16string& name, std::uint64_t size) const {
  HANDLE file = ::CreateFileW(W(Long(*this / name)), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD ignored = 0;
  ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  // With the file marked sparse first, moving its end gives it the full size without writing data.
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
  ::SetEndOfFile(file);
  ::CloseHandle(file);
}

void TempFolder::Folder(const std::u16string& name) const {
  ASSERT_TRUE(::CreateDirectoryW(W(Long(*this / name)), nullptr)) << "cannot create a test folder";
}

}  // namespace test
