#include "mouse.h"

namespace test {

namespace {

void Send(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  ::SendInput(1, &input, sizeof(input));
}

}  // namespace

// A relative move of nothing reports the position just set, without the scaling of absolute
// coordinates.
void MouseMoveTo(POINT point) {
  ::SetCursorPos(point.x, point.y);
  Send(MOUSEEVENTF_MOVE);
}

void LeftButton(bool down) { Send(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP); }

}  // namespace test
