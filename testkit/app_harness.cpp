/*
 * Starts the main window with recorders in place of its message boxes, beeps and accessibility
 * calls, and handles its messages for a test on the calling thread. The recorders write to
 * function-local statics, which the accessors hand out by reference, so a test reads, changes and
 * resets the very objects the hooks use. StartMainWindow sets the application's hooks before it
 * creates the form, so that calls made during creation are recorded too.
 */
#include "app_harness.h"

#include "clock.h"

namespace test {

MessageBoxLog& MessageBoxes() {
  static MessageBoxLog log;
  return log;
}

std::vector<Annotation>& Annotations() {
  static std::vector<Annotation> annotations;
  return annotations;
}

std::vector<RowDescriptionAnnotation>& RowDescriptions() {
  static std::vector<RowDescriptionAnnotation> descriptions;
  return descriptions;
}

std::vector<ClearedAnnotation>& ClearedAnnotations() {
  static std::vector<ClearedAnnotation> cleared;
  return cleared;
}

int& Beeps() {
  static int beeps = 0;
  return beeps;
}

long long& LastBeepTicks() {
  static long long at = 0;
  return at;
}

void Pump() {
  for (int i = 0; i < 3; ++i) ui::Application->ProcessMessages();
}

// Asks `done` before the clock, so a condition that already holds gives true even with `ms` at 0.
// The wait ends on new input or after 10 ms, so a condition that no message announces is still
// noticed.
bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
  const ULONGLONG deadline = ::GetTickCount64() + ms;
  while (!done()) {
    if (::GetTickCount64() >= deadline) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    ui::Application->ProcessMessages();
  }
  return true;
}

void PumpFor(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

bool WaitForLoad(TForm1& form, DWORD timeoutMs) {
  const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
  while (form.Loading() && ::GetTickCount64() < deadline) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    ui::Application->ProcessMessages();
  }
  // Loading is asked again after these passes, so a Load that ends during them still counts as
  // ended.
  Pump();
  return !form.Loading();
}

TForm1* StartMainWindow() {
  ui::Application->MessageBoxOverride = [](const std::u16string& text,
                                           const std::u16string& caption, UINT flags) {
    MessageBoxes().shown.push_back({text, caption, flags});
    return MessageBoxes().answer;
  };
  ui::Application->Accessibility().Override = [](HWND window, const GUID& property,
                                                 std::u16string_view text) {
    Annotations().push_back({window, property, std::u16string(text)});
    return true;
  };
  ui::Application->Accessibility().RowDescriptionsOverride =
      [](HWND window, const ui::TRowDescription& describe) {
        RowDescriptions().push_back({window, describe});
        return true;
      };
  ui::Application->Accessibility().ClearOverride = [](HWND window,
                                                      const std::vector<GUID>& properties) {
    // Whether the window exists is asked now, because it may be gone by the time a test reads the
    // record.
    ClearedAnnotations().push_back({window, properties, ::IsWindow(window) != FALSE});
  };
  ui::Application->CreateForm(Form1);
  // Beep is a member of the form, so it can be set only once the form exists.
  Form1->Beep = [](UINT type) {
    LastBeepTicks() = Ticks();
    if (type == MB_ICONINFORMATION) ++Beeps();
  };
  Form1->Show();
  Pump();
  return ui::Application->Terminated() ? nullptr : Form1;
}

}  // namespace test
