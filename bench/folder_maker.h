// Folders of many files on disk for the Load benchmark: file_000001.txt, file_000002.txt, ...,
// sized so that the labels are "N\A", "(B)" and "(KB)". A folder is made once; one left by an
// earlier run (its marker file exists) is used as it is.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// The system's temp folder, without a separator at the end.
std::u16string TempRoot();

// The name and size of file `number` (from 1).
std::u16string FileName(int number);
std::uint64_t FileSize(int number);

// Makes `folder` with files 1 to `files` and then `marker`, unless `marker` is already there.
// Says on the output how it was made and in what time; false when it could not be made.
bool MakeFolder(const std::u16string& folder, const std::u16string& marker, int files);
void RemoveFolder(const std::u16string& folder, const std::u16string& marker);

}  // namespace bench
