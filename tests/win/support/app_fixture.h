// The one application and main window that the tests of a binary share: a shown window is slow
// to destroy on a bare X server, and one process may hold only one single-instance marker.
#pragma once

#include <string>
#include <vector>

#include "app/form1.h"

namespace test {

struct ShownMessage {
  std::u16string text;
  std::u16string caption;
  UINT flags;
};

// Everything the message box was asked to show since the last Reset, and the answer it gives.
struct MessageBoxLog {
  std::vector<ShownMessage> shown;
  int answer = IDYES;
};

MessageBoxLog& MessageBoxes();
// The number of information beeps since the last Reset.
int& Beeps();

// The main window, made on first use and shown; its controls are put back to their start state.
TForm1& Form();
void ResetForm(TForm1& form);

// Lets the window handle what is queued.
void Pump();

}  // namespace test
