/*
 * Resets the form before each test, stops a Load still running after it, and pumps messages both
 * times.
 */
#include "running_load_fixture.h"

namespace test {

void RunningLoadFixture::SetUp() {
  ResetForm(form_);
  form_.CheckBox1.SetChecked(false);
  ::SetForegroundWindow(form_.Handle());
  ::SetFocus(form_.ListBox1.Handle());
  Pump();
}

void RunningLoadFixture::TearDown() {
  if (form_.Loading()) form_.StopLoad();
  Pump();
}

}  // namespace test
