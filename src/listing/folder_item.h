// The item that the folder dialog returned: its file-system path at any length, and what names it
// when that path cannot be read.
#pragma once

#include <windows.h>
#include <shtypes.h>

#include <optional>
#include <string>

// The whole file-system path of a shell item, however long; empty for an item without one and for
// one whose path cannot be read whole.
std::u16string FolderItemPath(PCIDLIST_ABSOLUTE item);
// What names an item of the file system whose path cannot be read: its display name, or else the
// path as far as the shell gave it; nothing for an item outside the file system.
std::optional<std::u16string> FolderItemName(PCIDLIST_ABSOLUTE item);
// The error box's text for a chosen folder of the file system whose path cannot be read.
std::u16string FolderPathErrorText(const std::u16string& name);
