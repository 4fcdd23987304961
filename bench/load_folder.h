// The Load of a folder on disk, from the click on "Wczytaj" to the beep, against the bare
// single-threaded loop over the same folder (FindFirstFileExW/FindNextFileW and one
// GetFileAttributesExW per file), against the same Load without its feedback, and with each
// number of size lookups in flight; for the folder of 1,000,000 files also the window's answers
// while it runs, watched from another thread.
#pragma once

#include <string>

#include "app/form1.h"
#include "bench_support.h"

namespace bench {

inline constexpr int kFolderFiles = 100000;
inline constexpr int kBigFolderFiles = 1000000;

// What a run of FolderLoad measures besides the Load against the bare loop.
struct FolderParts {
  bool lookupThreads = false;  // the Load with 1, 2, 3 and 4 lookups in flight
  bool again = false;          // a Load over the rows of the one before
  bool costs = false;          // where the time goes, per file
  bool watch = false;          // the window's answers during Loads, from another thread
};

// `folderName` in the temp folder, made with `files` files unless an earlier run kept it; with
// `keep` it stays for the next run.
Verdict FolderLoad(TForm1& form, const std::u16string& folderName, int files, bool keep,
                   const Repeats& repeats, const FolderParts& parts);

}  // namespace bench
