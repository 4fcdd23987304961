// The one application and main window that the tests of a binary share: a shown window is slow
// to destroy on a bare X server, and one process may hold only one single-instance marker.
#pragma once

#include <windows.h>

#include <string>

#include "app_harness.h"

namespace test {

// The main window, made on first use and shown; its controls are put back to their start state.
TForm1& Form();
// What the main window held right after it was made, before any test or ResetForm wrote it.
struct StartState {
  int rows = -1;
  int sizeLabels = -1;
  std::u16string labelHint;
  bool labelShowsHint = false;
};
const StartState& AtStart();
void ResetForm(TForm1& form);
// Selects row `index` of the list (-1: none) and tells the form, as the list does when the user
// selects a row: LBN_SELCHANGE through the form's WM_COMMAND.
void SelectRow(TForm1& form, int index);
// Tells the form that it moved to a monitor of `dpi`, as Windows does (WM_GETDPISCALEDSIZE for
// the frame, then WM_DPICHANGED with a rectangle of that size at the frame's top left corner
// `from`): Wine keeps every window at the system's DPI.
void MoveToDpi(TForm1& form, int dpi, POINT from);

}  // namespace test
