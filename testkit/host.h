// The host system under Wine: whether we run there, a path as the host names it, and running a
// host program (Wine starts those as it starts its own), for tests and benchmarks that need what
// Windows programs cannot make there (symbolic links, 100,000 files in seconds).
#pragma once

#include <windows.h>

#include <string>

namespace test {

bool RunningUnderWine();
// The host's name of a Windows path; empty when not under Wine.
std::string UnixPath(const std::u16string& path);
// Starts `program` (a Windows path to a host program) with `commandLine` and waits up to `waitMs`;
// false, and in `why` the reason, when it did not start.
bool RunHost(const wchar_t* program, const std::string& commandLine, DWORD waitMs = 10000,
             std::string* why = nullptr);

// The type of the drive `root` ("N:\\"), once it is `expected` or `waitMs` have passed. Wine asks
// its mount manager for the type of a drive on a disk file system, and takes every drive for fixed
// while the manager cannot be reached: under Wine the manager starts with the prefix's first
// program, beside it, so a test's first question may come before it answers. On Windows the
// manager answers from boot, and the first answer is the one returned.
UINT DriveTypeOnceItIs(const wchar_t* root, UINT expected, DWORD waitMs = 15000);

}  // namespace test
