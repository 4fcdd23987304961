/*
 * Builds INPUT records and hands each chord or click to SendInput as one batch, so that other
 * input cannot come between its events. The pointer is placed with SetCursorPos first, and the
 * button events carry no position of their own.
 */
#include "input.h"

#include <vector>

namespace test {

namespace {

INPUT Key(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

INPUT Mouse(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  return input;
}

void Send(std::vector<INPUT> inputs) {
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace

void Press(WORD key, std::initializer_list<WORD> held) {
  std::vector<INPUT> inputs;
  for (WORD modifier : held) inputs.push_back(Key(modifier, false));
  inputs.push_back(Key(key, false));
  inputs.push_back(Key(key, true));
  // Modifiers go up in reverse order: with held {VK_CONTROL, VK_SHIFT} the batch is Ctrl down,
  // Shift down, key down, key up, Shift up, Ctrl up.
  for (auto it = held.end(); it != held.begin();) inputs.push_back(Key(*--it, true));
  Send(std::move(inputs));
}

void MoveTo(POINT at) {
  ::SetCursorPos(at.x, at.y);
  // A move of no distance: the system sees the pointer move where it now is.
  Send({Mouse(MOUSEEVENTF_MOVE)});
}

void ClickAt(POINT at) {
  MoveTo(at);
  Send({Mouse(MOUSEEVENTF_LEFTDOWN), Mouse(MOUSEEVENTF_LEFTUP)});
}

void LeftButton(bool down) { Send({Mouse(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP)}); }

POINT CentreOf(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace test
