// The system as a Load reads it: the folder's entries through FindFirstFileExW and each file's
// size through TForm1::QueryFileSize, both cancellable when a Load is stopped (tests wrap them to
// make the file system misbehave at a chosen moment), and the user's decimal separator.
#pragma once

#include <memory>
#include <string>

#include "app/core_alias.h"
#include "core/scan.h"

class FolderCheck;

// With a `check`, the reader first finds out whether its path is a folder, and lists nothing if
// not.
std::shared_ptr<core::DirectoryEnumeration> FileSystemEntries(
    std::shared_ptr<FolderCheck> check = nullptr);
std::shared_ptr<core::FileSizeLookup> FileSystemSizes();
// The user's decimal separator (LOCALE_SDECIMAL), read at every scan; "." where none is set.
std::u16string UserDecimalSeparator();
