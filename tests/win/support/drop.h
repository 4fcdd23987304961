// A drop of files on a window, as a file manager makes it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace test {

// Posts a drop of `paths` on `window` as a file manager does, without waiting for what it starts.
void PostDrop(HWND window, const std::vector<std::u16string>& paths);

}  // namespace test
