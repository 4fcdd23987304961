// The file system as a Load reads it, on the Load's threads: the folder's entries through
// FindFirstFileExW, each file's size through TForm1::QueryFileSize, the calls a stop cancels, and
// the user's decimal separator.
#include "listing/file_system.h"

#include <memory>
#include <string>
#include <utility>

#include "app/form1.h"
#include "core/grow_only_list.h"
#include "core/long_path.h"
#include "listing/folder_check.h"
#include "ui/handle.h"
#include "ui/text_convert.h"

namespace {

// The threads that have called into the file system for one Load, so that a stopped Load can
// cancel the call that one of them still waits in (a share that has gone, a slow server). No lock:
// a thread notes itself once, its entry made and its handle opened before it is linked in, and a
// stop on the window's thread reads the list without waiting for any of them.
class CancellableCalls {
 public:
  // Notes the calling thread, once; only that thread adds its own entry.
  void Enter() {
    const DWORD id = ::GetCurrentThreadId();
    bool noted = false;
    callers_.ForEach([&noted, id](const Caller& caller) { noted = noted || caller.id == id; });
    if (noted) return;
    ui::UniqueKernelHandle thread(::OpenThread(THREAD_TERMINATE, FALSE, id));
    if (!thread) return;
    callers_.Add({id, std::move(thread)});
  }
  // Ends the synchronous calls they wait in now; one not waiting is not touched (the pipeline
  // calls it again while a thread is still stuck, for a call that began after it).
  void CancelAll() {
    callers_.ForEach([](const Caller& caller) { ::CancelSynchronousIo(caller.thread.get()); });
  }

 private:
  struct Caller {
    DWORD id;
    ui::UniqueKernelHandle thread;
  };
  core::GrowOnlyList<Caller> callers_;
};

class FileSystemEnumeration final : public core::DirectoryEnumeration {
 public:
  explicit FileSystemEnumeration(std::shared_ptr<FolderCheck> check) : check_(std::move(check)) {}

  core::FindResult FindFirst(std::u16string_view pattern, core::DirectoryEntry& entry) override {
    calls_.Enter();
    if (check_ != nullptr) {
      // A dropped file, or a path that is not there (any more), lists nothing.
      const std::u16string target = core::ToLongPath(check_->Path());
      const DWORD attributes = ::GetFileAttributesW(ui::Wide(target));
      const bool folder =
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      check_->Set(folder);
      if (!folder) return core::kNoMoreEntries;
    }
    const std::u16string path = core::ToLongPath(std::u16string(pattern));
    // Every entry, hidden and system ones included; the basic information skips the short name.
    find_.reset(::FindFirstFileExW(reinterpret_cast<const wchar_t*>(path.c_str()), FindExInfoBasic,
                                   &data_, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH));
    // A folder without a single entry (a drive root can be one) is reported as file not found.
    if (!find_) return Ended(::GetLastError(), ERROR_FILE_NOT_FOUND);
    Fill(entry);
    return core::kFoundEntry;
  }
  core::FindResult FindNext(core::DirectoryEntry& entry) override {
    if (!::FindNextFileW(find_.get(), &data_)) return Ended(::GetLastError(), ERROR_NO_MORE_FILES);
    Fill(entry);
    return core::kFoundEntry;
  }
  void FindClose() override { find_.reset(); }
  void CancelWaits() override { calls_.CancelAll(); }

 private:
  // The end of the entries, or a failure to read the folder (access denied, the folder or the
  // share gone, a read error) with the system's code.
  static core::FindResult Ended(DWORD error, DWORD noEntries) {
    if (error == ERROR_NO_MORE_FILES || error == noEntries || error == ERROR_SUCCESS)
      return core::kNoMoreEntries;
    return core::FindFailed(error);
  }
  void Fill(core::DirectoryEntry& entry) const {
    entry.name = std::u16string_view(reinterpret_cast<const char16_t*>(data_.cFileName));
    entry.attributes = data_.dwFileAttributes;
  }
  const std::shared_ptr<FolderCheck> check_;
  WIN32_FIND_DATAW data_{};
  ui::UniqueFind find_;
  CancellableCalls calls_;
};

// Looked up from several threads at once; each call is on its own.
class FileSizes final : public core::FileSizeLookup {
 public:
  std::uint64_t QueryFileSize(std::u16string_view path) override {
    calls_.Enter();
    return TForm1::QueryFileSize(std::u16string(path));
  }
  unsigned LookupsInFlight(std::u16string_view folderPath) override {
    return OnANetwork(folderPath) ? kShareLookups : kLocalLookups;
  }
  void CancelWaits() override { calls_.CancelAll(); }

 private:
  // Each lookup on a share waits on a round trip, so many can wait at once. On a local disk
  // lookups cost processor time, and beyond two they gain nothing (BENCHMARKS.md, lookups in
  // flight); beside the reader and the window, two are enough.
  static constexpr unsigned kShareLookups = 16;
  static constexpr unsigned kLocalLookups = 2;

  // A UNC path (\\server\share, \\?\UNC\...) or a drive the system maps to a share.
  static bool OnANetwork(std::u16string_view path) {
    if (path.starts_with(u"\\\\?\\UNC\\")) return true;
    if (path.starts_with(u"\\\\?\\") || path.starts_with(u"\\\\.\\")) path.remove_prefix(4);
    if (path.starts_with(u"\\\\")) return true;
    if (path.size() < 2 || path[1] != u':') return false;
    const wchar_t root[] = {static_cast<wchar_t>(path[0]), L':', L'\\', L'\0'};
    return ::GetDriveTypeW(root) == DRIVE_REMOTE;
  }

  CancellableCalls calls_;
};

}  // namespace

std::u16string UserDecimalSeparator() {
  wchar_t separator[8]{};
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) <= 1) return u".";
  return ui::FromWide(separator);
}

std::shared_ptr<core::DirectoryEnumeration> FileSystemEntries(std::shared_ptr<FolderCheck> check) {
  return std::make_shared<FileSystemEnumeration>(std::move(check));
}

std::shared_ptr<core::FileSizeLookup> FileSystemSizes() { return std::make_shared<FileSizes>(); }
