// The size of one listed file from what the file system reports of it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The size that the attribute query by path gave: `data`, or the `error` it failed with, and for a
// reparse point its `reparseTag`. A link's (a name surrogate's) is its target's, read through the
// link; any other reparse point's is its own; 0 for a directory. A file that the system holds and
// whose attributes are refused gets the size of its directory entry. `path` is in the form the
// file APIs take at any length.
std::uint64_t SizeFromAttributes(const std::u16string& path, const WIN32_FILE_ATTRIBUTE_DATA& data,
                                 DWORD error, DWORD reparseTag);
