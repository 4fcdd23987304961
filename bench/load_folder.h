// The Load of a folder on disk, from the click on "Wczytaj" to the beep, against a bare
// enumeration of the same folder and against the same Load without its feedback; for the folder
// of 100,000 files also a second Load over its rows and where the time of a Load goes, per file.
#pragma once

#include <string>

#include "app/form1.h"
#include "bench_support.h"

namespace bench {

inline constexpr int kFolderFiles = 100000;
inline constexpr int kBigFolderFiles = 1000000;

// `folderName` in the temp folder, made with `files` files unless an earlier run kept it; with
// `keep` it stays for the next run. True when every goal holds.
bool FolderLoad(TForm1& form, const std::u16string& folderName, int files, bool keep,
                const Repeats& repeats, bool again);

}  // namespace bench
