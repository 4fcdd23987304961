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

// The folder's entries in the order the file system reports them, "." and ".." included.
class DirectoryEnumeration {
 public:
  virtual ~DirectoryEnumeration() = default;
  // Starts enumerating `pattern` (folder + "\*.*"); false when there is nothing to read, and
  // then FindClose is not called.
  virtual bool FindFirst(std::u16string_view pattern, DirectoryEntry& entry) = 0;
  // False at the end of the enumeration or on any failure to go on.
  virtual bool FindNext(DirectoryEntry& entry) = 0;
  virtual void FindClose() = 0;
};

class FileSizeLookup {
 public:
  virtual ~FileSizeLookup() = default;
  // The size of the file at `path` (folder + "\" + name), read afresh; 0 when unknown.
  virtual std::uint64_t QueryFileSize(std::u16string_view path) = 0;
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

// Enumerates `folderPath` + "\*.*" and adds a row and its label for every listed entry, in the
// enumeration's order. The enumeration is closed on every way out once FindFirst succeeded.
void ScanFolder(std::u16string_view folderPath, const ScanOptions& options,
                DirectoryEnumeration& enumeration, FileSizeLookup& sizes, RowSink& sink);

}  // namespace spisator::core
