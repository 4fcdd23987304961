// One listing run over a folder: which entries become rows, how each row reads, and the size
// label that goes with it. The file system is reached only through the interfaces below, so the
// rules run and are tested without any operating system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace spisator::core {

inline constexpr std::uint32_t kAttributeDirectory = 0x10;

struct DirectoryEntry {
  std::u16string_view name;  // without any path; valid until the next call on the enumeration
  std::uint32_t attributes = 0;
};

// What one step of an enumeration gave: the next entry, the end of the entries, or a failure to
// read the folder on (access denied, a share gone, the folder removed), with the system's code.
enum class FindStatus : std::uint8_t { kEntry, kNoMoreEntries, kFailed };

struct FindResult {
  FindStatus status = FindStatus::kNoMoreEntries;
  std::uint32_t errorCode = 0;  // with kFailed: the system's code of the failure
};

inline constexpr FindResult kFoundEntry{FindStatus::kEntry, 0};
inline constexpr FindResult kNoMoreEntries{FindStatus::kNoMoreEntries, 0};
constexpr FindResult FindFailed(std::uint32_t errorCode) {
  return FindResult{FindStatus::kFailed, errorCode};
}

// The folder's entries in the order the file system reports them, "." and ".." included. The
// implementation tells the end of the entries (a folder without any included) from a failure.
class DirectoryEnumeration {
 public:
  virtual ~DirectoryEnumeration() = default;
  // Starts enumerating `pattern` (folder + "\*.*"); unless it gives an entry, FindClose is not
  // called.
  virtual FindResult FindFirst(std::u16string_view pattern, DirectoryEntry& entry) = 0;
  virtual FindResult FindNext(DirectoryEntry& entry) = 0;
  virtual void FindClose() = 0;
  // Ends, where the system can, a FindFirst or FindNext that waits in another thread right now.
  virtual void CancelWaits() {}
};

class FileSizeLookup {
 public:
  virtual ~FileSizeLookup() = default;
  // The size of the file at `path` (folder + "\" + name), read afresh; 0 when unknown. A Load
  // calls it from several threads at once, for different files.
  virtual std::uint64_t QueryFileSize(std::u16string_view path) = 0;
  // How many lookups of files in `folderPath` a Load keeps in flight at once: a share, where each
  // lookup waits on a round trip, takes more than a local disk. Asked once per Load, off the
  // window's thread (finding out may itself wait on the network).
  virtual unsigned LookupsInFlight(std::u16string_view folderPath) {
    (void)folderPath;
    return 2;
  }
  // Ends, where the system can, the calls that wait in other threads right now: the Load has
  // been stopped and a share may never answer. Called from any thread.
  virtual void CancelWaits() {}
};

// Receives every row together with its size label, so row i and label i always belong together.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void AddRow(std::u16string_view line, std::u16string_view sizeLabel) = 0;
};

struct ScanOptions {
  bool listFolders = true;             // list sub-folders; otherwise files
  bool includeSystemFolders = false;   // keep $RECYCLE.BIN, RECYCLER, ... in a folder listing
  bool numbered = false;               // lines start with the running number; no anchor form
  bool anchorForm = false;             // file lines as name + "\">" + anchor text + "</a>"
  bool anchorWithoutExtension = true;  // the anchor text drops the extension
  bool excludeExtensions = false;      // extension lines name what to leave out
  std::u16string prefix;
  std::u16string suffix;
  std::vector<std::u16string> extensionLines;  // one extension per line, used exactly as typed
  std::u16string decimalSeparator = u".";
};

// How a scan ended: every entry read, the enumeration failed part-way (or at once), or the
// observer stopped it. The rows added until then stay in every case.
enum class ScanEnd : std::uint8_t { kComplete, kFailed, kStopped };

struct ScanOutcome {
  ScanEnd end = ScanEnd::kComplete;
  std::uint32_t errorCode = 0;    // with kFailed: the enumeration's
  std::uint64_t entriesRead = 0;  // entries the enumeration gave, "." and ".." included
};

// Looks at a running scan between two entries, after the rows of one entry are added and before
// the next one is read: it may keep a window alive, show progress, or stop the scan there.
class ScanObserver {
 public:
  virtual ~ScanObserver() = default;
  // `entriesRead` counts the entries read so far; false stops the scan.
  virtual bool Continue(std::uint64_t entriesRead) = 0;
};

// What the listing rules make of one entry: no row, one row, or (a file named by several extension
// lines) a row per matching line. A folder row's label is "N\A"; a file row's label comes from a
// size lookup of `path`, made for every row afresh.
class EntryRowTarget {
 public:
  virtual ~EntryRowTarget() = default;
  virtual void AddFolderRow(std::u16string_view line) = 0;
  virtual void AddFileRow(std::u16string_view line, std::u16string_view path) = 0;
};

// The listing rules of one scan: which entries become rows and how each row reads, with the
// running number of the rows added so far.
class EntryRows {
 public:
  EntryRows(std::u16string_view folderPath, const ScanOptions& options);
  void Visit(std::u16string_view name, std::uint32_t attributes, EntryRowTarget& target);

 private:
  void ComposeBasicLine(std::u16string_view name);
  void VisitFile(std::u16string_view name, EntryRowTarget& target);
  void VisitFolder(std::u16string_view name, EntryRowTarget& target);
  void AddFileRow(EntryRowTarget& target);

  const ScanOptions& options_;
  std::vector<std::u16string> lowerFilters_;
  std::u16string path_;
  std::size_t folderLength_ = 0;
  std::u16string line_;
  int counter_ = 1;
};

// Reads `folderPath` + "\*.*" and hands every entry to `rows`, in the enumeration's order; the
// observer looks in after each entry. The enumeration is closed on every way out once FindFirst
// gave an entry.
ScanOutcome EnumerateEntries(std::u16string_view folderPath, DirectoryEnumeration& enumeration,
                             EntryRows& rows, EntryRowTarget& target, ScanObserver* observer);

// Enumerates `folderPath` + "\*.*" and adds a row and its label for every listed entry, in the
// enumeration's order, looking each size up as its row comes, all on the calling thread. The
// program never calls it: it is the one-thread reference of the rows a LoadPipeline gives, which
// the tests and the fuzz target compare the pipeline with (the Load itself is the pipeline,
// started by TForm1::ScanFolder). The enumeration is closed on every way out once FindFirst gave
// an entry.
ScanOutcome ScanFolderOnOneThread(std::u16string_view folderPath, const ScanOptions& options,
                                  DirectoryEnumeration& enumeration, FileSizeLookup& sizes,
                                  RowSink& sink, ScanObserver* observer = nullptr);

}  // namespace spisator::core
