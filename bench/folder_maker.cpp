/*
 * Makes and removes a folder of numbered files whose names and sizes follow from their numbers
 * alone. MakeFolder stops at once if the marker exists; otherwise it fills the folder through a
 * host shell script under Wine or through Win32 calls elsewhere. Both ways have to give the same
 * names and sizes, and both create the marker last, so that it stands for a finished folder.
 */
#include "folder_maker.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "bench_support.h"
#include "clock.h"
#include "host.h"
#include "ui/handle.h"
#include "ui/text_convert.h"

namespace bench {

namespace {

// CREATE_ALWAYS empties a file that is already there, so files left by an unfinished attempt do
// not stop the next one.
ui::UniqueFile CreateNew(const std::u16string& path) {
  return ui::UniqueFile(::CreateFileW(ui::Wide(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
}

// True for folders as well as files; a path whose attributes cannot be read counts as absent.
bool Exists(const std::u16string& path) {
  return ::GetFileAttributesW(ui::Wide(path)) != INVALID_FILE_ATTRIBUTES;
}

bool WriteText(const std::u16string& path, const std::string& text) {
  const ui::UniqueFile file = CreateNew(path);
  if (!file) return false;
  // Stays 0 if the write fails, so the comparison below catches a failed write as well as a short
  // one.
  DWORD written = 0;
  ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  return written == text.size();
}

// Under Wine, creating a file in a folder costs a scan of the folder (the name's case is looked up
// among the names there), so the host makes the files (BENCHMARKS.md, "Figures that were in the
// code"). Wine starts host programs as it starts its own.
bool MakeFilesOnHost(const std::u16string& folder, const std::u16string& marker, int files) {
  const std::u16string scriptPath = folder + u".sh";
  // With "set -e" a failing step ends the script before it reaches the marker.
  std::string script = "set -e\ncd '" + test::UnixPath(folder) + "'\n";
  // Sizes repeat every 20 numbers, so each pass makes the files of one size together: k = 1 covers
  // 1, 21, 41 and so on, at 252 bytes each. The seq format has to match FileName.
  for (int k = 1; k <= 20; ++k) {
    script += "seq -f 'file_%06.0f.txt' " + std::to_string(k) + " 20 " + std::to_string(files) +
              " | xargs truncate -s " + std::to_string(FileSize(k)) + "\n";
  }
  script += ": > '" + test::UnixPath(marker) + "'\n";
  if (!WriteText(scriptPath, script)) return false;

  std::string why;
  if (!test::RunHost(L"Z:\\bin\\sh", "sh \"" + test::UnixPath(scriptPath) + "\"", 600000, &why)) {
    std::printf("cannot start the host's shell: %s\n", why.c_str());
    return false;
  }
  // The marker is the script's last step; wait for it also where the handle ends early.
  for (int i = 0; i < 6000 && !Exists(marker); ++i) ::Sleep(100);
  ::DeleteFileW(ui::Wide(scriptPath));
  // The marker decides success, not the shell's start; the wait above gives up after about ten
  // minutes.
  return Exists(marker);
}

bool MakeFilesHere(const std::u16string& folder, int files) {
  for (int i = 1; i <= files; ++i) {
    const std::u16string path = folder + u"\\" + FileName(i);
    const ui::UniqueFile file = CreateNew(path);
    if (!file) {
      std::printf("cannot create %s\n", Narrow(path).c_str());
      return false;
    }
    // A new file is already empty, so size 0 needs no further step.
    if (const std::uint64_t size = FileSize(i)) {
      LARGE_INTEGER end;
      // Moving the file pointer and setting the end there gives the file its length without
      // writing any data.
      end.QuadPart = static_cast<LONGLONG>(size);
      ::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN);
      ::SetEndOfFile(file.get());
    }
  }
  return true;
}

}  // namespace

std::u16string TempRoot() {
  wchar_t base[MAX_PATH];
  ::GetTempPathW(MAX_PATH, base);
  std::u16string root = ui::FromWide(base);
  // Callers add their own separator or suffix, so the trailing one is dropped.
  if (!root.empty() && root.back() == u'\\') root.pop_back();
  return root;
}

std::u16string FileName(int number) {
  char text[32];
  std::snprintf(text, sizeof text, "file_%06d.txt", number);
  return std::u16string(text, text + std::strlen(text));
}

// Zero or a few thousand bytes, by the number modulo 20: the labels are N\A, (B) and (KB).
std::uint64_t FileSize(int number) {
  // Number 4 gives 0, 7 gives 1758 and 19 gives 4770. MakeFilesOnHost relies on the period of 20.
  return number % 4 == 0 ? 0 : static_cast<std::uint64_t>(number % 20) * 251 + 1;
}

bool MakeFolder(const std::u16string& folder, const std::u16string& marker, int files) {
  // Only the marker is checked and the files are not counted again, so the marker's path has to
  // differ for folders of different counts.
  if (Exists(marker)) {
    std::printf("Folder of %d files: %s (kept from an earlier run)\n", files,
                Narrow(folder).c_str());
    return true;
  }
  ::CreateDirectoryW(ui::Wide(folder), nullptr);
  const double start = test::Now();
  const bool onHost = test::RunningUnderWine();
  if (onHost ? !MakeFilesOnHost(folder, marker, files) : !MakeFilesHere(folder, files)) {
    std::printf("the files in %s could not be made\n", Narrow(folder).c_str());
    return false;
  }
  // The host's script makes its own marker; here it follows the last file, and the temporary
  // handle closes at once.
  if (!onHost) CreateNew(marker);
  std::printf("Folder of %d files: %s (%s in %s)\n", files, Narrow(folder).c_str(),
              onHost ? "made by the host" : "created", Millis(test::Now() - start).c_str());
  return true;
}

void RemoveFolder(const std::u16string& folder, const std::u16string& marker) {
  const double start = test::Now();
  WIN32_FIND_DATAW data;
  // The search handle lives only inside this block, so it is closed before the folder is removed;
  // an open one could keep the folder in place.
  if (const ui::UniqueFind find(::FindFirstFileW(ui::Wide(folder + u"\\*"), &data)); find) {
    do {
      // Skips "." and ".." along with real subfolders. RemoveDirectoryW takes only an empty
      // folder, so one with subfolders stays.
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      ::DeleteFileW(ui::Wide(folder + u"\\" + ui::FromWide(data.cFileName)));
    } while (::FindNextFileW(find.get(), &data));
  }
  ::RemoveDirectoryW(ui::Wide(folder));
  ::DeleteFileW(ui::Wide(marker));
  std::printf("Folder removed in %s (--keep leaves it for the next run)\n",
              Millis(test::Now() - start).c_str());
}

}  // namespace bench
