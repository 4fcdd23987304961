// The program's application and main window inside a test or benchmark process, made by the
// program's own code as wWinMain makes them. Only what would stop a run that nobody watches is
// stood in for: message boxes are recorded and answered, beeps are counted and timed.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/form1.h"

namespace test {

struct ShownMessage {
  std::u16string text;
  std::u16string caption;
  UINT flags;
};

// Everything the message box was asked to show since the last reset, and the answer it gives.
struct MessageBoxLog {
  std::vector<ShownMessage> shown;
  int answer = IDYES;
};

MessageBoxLog& MessageBoxes();

// What the program gave the system's accessibility annotation, in order, since start-up.
struct Annotation {
  HWND window;
  GUID property;
  std::u16string text;
};
std::vector<Annotation>& Annotations();
// The rows' descriptions the program gave the service, by the list's window.
struct RowDescriptionAnnotation {
  HWND window;
  ui::TRowDescription describe;
};
std::vector<RowDescriptionAnnotation>& RowDescriptions();
// The annotations taken back, in order: the window, its properties, and whether the window still
// existed then.
struct ClearedAnnotation {
  HWND window;
  std::vector<GUID> properties;
  bool windowExisted;
};
std::vector<ClearedAnnotation>& ClearedAnnotations();
// The number of information beeps since the last reset.
int& Beeps();
// When the last beep came, in performance-counter ticks (see clock.h).
long long& LastBeepTicks();

// Creates and shows Form1 in the running TApplication, with the stand-ins above (the annotation
// service recorded and taking every annotation), and lets it
// handle what its start queued. nullptr when the application ended during start-up (another
// instance holds the session's marker).
TForm1* StartMainWindow();

// Lets the window handle what is queued.
void Pump();
// Lets the window handle its messages for `ms` milliseconds, as they come.
void PumpFor(DWORD ms);
// Lets the window handle its messages until `done` holds, at most `ms` milliseconds; true when it
// holds.
bool PumpUntil(const std::function<bool()>& done, DWORD ms);

// Lets the window handle its messages until the running Load has ended, at most `timeoutMs`
// milliseconds; true when no Load runs any more. What the end of the Load queued is handled too.
bool WaitForLoad(TForm1& form, DWORD timeoutMs = 120000);

}  // namespace test
