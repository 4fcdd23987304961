// The one application and main window that the tests of a binary share: a shown window is slow
// to destroy on a bare X server, and one process may hold only one single-instance marker.
#pragma once

#include "app_harness.h"

namespace test {

// The main window, made on first use and shown; its controls are put back to their start state.
TForm1& Form();
void ResetForm(TForm1& form);
// Selects row `index` of the list (-1: none) and tells the form, as the list does when the user
// selects a row: LBN_SELCHANGE through the form's WM_COMMAND.
void SelectRow(TForm1& form, int index);

}  // namespace test
