// The shell's folder dialog of another program, worked from outside as a user works it: the
// tree's items opened from the root down to the folder, the folder chosen and OK pressed.
#pragma once

#include <windows.h>

#include <string>

namespace test {

// Chooses `path` (a drive path, "C:\..." with its long names) in `dialog`, the folder dialog that
// `process` shows, and presses OK. Empty when the dialog has closed on that choice, otherwise
// what went wrong. The tree's texts are read through memory of the program's own (its messages
// carry pointers that are not carried across processes), so `process` needs the access to
// allocate, read and write it.
std::string PickFolder(HWND dialog, HANDLE process, const std::wstring& path);

}  // namespace test
