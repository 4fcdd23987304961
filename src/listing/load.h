// What the Load command tells the user of a folder it could not read.
#pragma once

#include <cstdint>
#include <string>

// The error box's text for a folder whose enumeration failed with the system's code `error`.
std::u16string FolderReadErrorText(const std::u16string& path, std::uint32_t error);
