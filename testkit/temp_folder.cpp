/*
 * Makes a folder with a name of its own for one test, fills it on request and removes it in the
 * destructor. On Windows this goes through the Win32 calls; under Wine, EmptyFiles and Link hand
 * their work to host programs through RunHost, with paths translated by UnixPath. EmptyFiles also
 * sets removedByTheHost_, which makes the destructor send the host's rm ahead of RemoveTree. Fail
 * turns an error into an exception that names the path.
 */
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
  // The first call only measures. The length is passed explicitly, so no final null is counted or
  // written.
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
  // GetTempPathW ends its path with a separator, which would be doubled when a name is joined on.
  if (!root.empty() && root.back() == u'\\') root.pop_back();
  return root;
}

// Works depth first, because RemoveDirectoryW takes only empty folders. Failures are not reported:
// what cannot be removed stays, and its parents with it.
void RemoveTree(const std::u16string& path) {
  WIN32_FIND_DATAW data;
  const std::u16string pattern = Long(path + u"\\*");
  HANDLE find = ::FindFirstFileW(Wide(pattern), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::u16string name = ui::FromWide(data.cFileName);
      if (name == u"." || name == u"..") continue;
      const std::u16string child = path + u"\\" + name;
      // A link to a folder has both attributes. Going into it would delete the files of its
      // target, so only the link itself is removed.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveTree(child);
      } else {
        ::SetFileAttributesW(Wide(Long(child)), FILE_ATTRIBUTE_NORMAL);
        // DeleteFileW refuses a link to a folder, which RemoveDirectoryW removes without touching
        // the target. The attributes are reset first because a read-only file cannot be deleted.
        if (!::DeleteFileW(Wide(Long(child)))) ::RemoveDirectoryW(Wide(Long(child)));
      }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(Wide(Long(path)));
}

// Has the host remove the test folder `path` with everything in it, and waits until it has gone.
void RemoveOnHost(const std::u16string& path) {
  const std::string unix = UnixPath(path);
  // Limits rm -rf to paths that hold the name TempFolder gives its folders. The empty path that
  // UnixPath returns outside Wine stops here too.
  if (unix.find("/spisator-test-") == std::string::npos) return;
  RunHost(L"Z:\\bin\\rm", "rm -rf \"" + unix + "\"", 60000);
  // The host program's handle may end before the program has.
  for (int waited = 0; waited < 30000; waited += 50) {
    if (::GetFileAttributesW(Wide(path)) == INVALID_FILE_ATTRIBUTES) return;
    ::Sleep(50);
  }
}

}  // namespace

// The prefix turns off the usual path parsing, so the path must be absolute, with backslashes and
// without "." or ".." parts: C:\a becomes \\?\C:\a.
std::u16string Long(const std::u16string& path) { return u"\\\\?\\" + path; }

TempFolder::TempFolder() {
  static std::atomic<unsigned long> counter{0};
  // The process id keeps test programs that run side by side apart, the counter the folders of one
  // program: process 4120 gets spisator-test-4120-0, then spisator-test-4120-1. RemoveOnHost looks
  // for this prefix, so the two must change together.
  path_ =
      TempRoot() + u"\\spisator-test-" + Digits(::GetCurrentProcessId()) + u"-" + Digits(counter++);
  ::CreateDirectoryW(Wide(path_), nullptr);
}

TempFolder::~TempFolder() {
  if (removedByTheHost_) RemoveOnHost(path_);
  RemoveTree(path_);
  // A link to nowhere is invisible to Wine programs; the host removes what is left.
  if (RunningUnderWine() && ::GetFileAttributesW(Wide(path_)) != INVALID_FILE_ATTRIBUTES)
    RemoveOnHost(path_);
}

void TempFolder::File(const std::u16string& name, std::uint64_t size) const {
  HANDLE file = ::CreateFileW(Wide(Long(*this / name)), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("cannot create a test file", *this / name);
  // The content is held in memory and written by one call with a 32-bit length, so this is for
  // small files; SparseFile gives a large size without content.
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
  // Setting the end of the file beyond its data gives the size without writing a byte. The file is
  // marked sparse before that, so that the gap need not take up disk space.
  end.QuadPart = static_cast<LONGLONG>(size);
  ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
  ::SetEndOfFile(file);
  ::CloseHandle(file);
}

void TempFolder::Folder(const std::u16string& name) const {
  if (!::CreateDirectoryW(Wide(Long(*this / name)), nullptr))
    Fail("cannot create a test folder", *this / name);
}

void TempFolder::EmptyFiles(const std::u16string& name, const std::u16string& stem, int count) {
  const std::u16string folder = *this / name;
  if (!RunningUnderWine()) {
    // Counts from 1, as the host's seq does below, so both ways make the same names.
    for (int i = 1; i <= count; ++i) {
      const std::u16string path =
          Long(folder + u"\\" + stem + Digits(static_cast<unsigned long>(i)));
      HANDLE file = ::CreateFileW(Wide(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) Fail("cannot create a test file", path);
      ::CloseHandle(file);
    }
    return;
  }
  // Set before the host starts, so that the folder goes the fast way even if a step below throws.
  removedByTheHost_ = true;
  // A script of the host's shell, run by the host; its last step leaves a mark, which is waited
  // for: Wine may hand back the host program's handle before it has ended.
  const std::u16string script = folder + u".sh";
  // Script and mark lie beside the folder, not in it, so that the folder holds only the files
  // asked for: for f they are f.sh and f.made.
  const std::u16string mark = folder + u".made";
  std::string text = "set -e\ncd '" + UnixPath(folder) + "'\nseq -f '";
  for (char16_t c : stem) text += static_cast<char>(c);
  // "%.0f" writes large numbers in full, without an exponent. With stem a and count 3, touch gets
  // a1, a2 and a3. Under set -e a failing cd or touch ends the shell before the mark is made. The
  // paths stand in single quotes and so must not contain one.
  text += "%.0f' 1 " + std::to_string(count) + " | xargs touch\n: > '" + UnixPath(mark) + "'\n";
  HANDLE file = ::CreateFileW(Wide(Long(script)), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("cannot write the host's script", script);
  DWORD written = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(file);
  // Success here means only that the shell started; the mark tells whether the files were made.
  if (std::string why; !RunHost(L"Z:\\bin\\sh", "sh \"" + UnixPath(script) + "\"", 600000, &why))
    Fail(("cannot start the host's shell (" + why + ") for").c_str(), folder);
  for (int waited = 0; waited < 600000; waited += 50) {
    if (::GetFileAttributesW(Wide(Long(mark))) != INVALID_FILE_ATTRIBUTES) break;
    ::Sleep(50);
  }
  // Deleting the mark is also the test for it, and still finds one that came just after the wait
  // ran out.
  const bool made = ::DeleteFileW(Wide(Long(mark))) != FALSE;
  ::DeleteFileW(Wide(Long(script)));
  if (!made) Fail("the host did not make the files in", folder);
}

void TempFolder::Link(const std::u16string& name, const std::u16string& target) const {
  if (!RunningUnderWine()) {
    // The flag lets an account without the right to create links make one where Windows is in
    // developer mode.
    if (!::CreateSymbolicLinkW(Wide(*this / name), Wide(*this / target),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
      Fail("cannot create a symbolic link", *this / name);
    return;
  }
  // Wine starts host programs too: ln makes the link where Wine keeps the folder.
  const std::string folder = UnixPath(path_);
  // The target is written in full, since a relative one would be resolved from the link's own
  // folder. In /t, name b and target a give ln -s "/t/a" "/t/b".
  std::string command = "ln -s \"" + folder + "/";
  for (char16_t c : target) command += static_cast<char>(c);
  command += "\" \"" + folder + "/";
  for (char16_t c : name) command += static_cast<char>(c);
  command += "\"";
  if (std::string why; !RunHost(L"Z:\\bin\\ln", command, 10000, &why))
    Fail(("cannot start the host's ln (" + why + ") for").c_str(), *this / name);
}

}  // namespace test
