// Real input, as the user gives it: keys pressed and pointer moves and clicks through SendInput,
// which the system queues for the window under the pointer or with the focus.
#pragma once

#include <windows.h>

#include <initializer_list>

namespace test {

// Presses and releases `key`, with the `held` keys (VK_MENU for Alt, ...) down around it.
void Press(WORD key, std::initializer_list<WORD> held = {});
// Puts the pointer on `at` (screen coordinates) and moves it there, as a mouse does.
void MoveTo(POINT at);
// Moves the pointer to `at` and clicks the left button there.
void ClickAt(POINT at);
// Presses or releases the left button where the pointer is (a drag is a press, moves, a release).
void LeftButton(bool down);
// The centre of `window` in screen coordinates.
POINT CentreOf(HWND window);

}  // namespace test
