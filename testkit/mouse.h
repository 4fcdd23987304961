// The mouse as a user moves it: real input through the system's queue, which reaches the window
// under the cursor also without a window manager.
#pragma once

#include <windows.h>

namespace test {

// Puts the cursor on `point` (screen pixels) and makes that a move of the mouse.
void MouseMoveTo(POINT point);
// Presses or releases the left button where the cursor is.
void LeftButton(bool down);

}  // namespace test
