// The file system as a Load reads it: the folder's entries through FindFirstFileExW and each
// file's size through TForm1::QueryFileSize, both cancellable when a Load is stopped. Tests wrap
// them to make the file system misbehave at a chosen moment.
#pragma once

#include <memory>

#include "core/scan.h"

std::shared_ptr<spisator::core::DirectoryEnumeration> FileSystemEntries();
std::shared_ptr<spisator::core::FileSizeLookup> FileSystemSizes();
