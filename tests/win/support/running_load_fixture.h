// The fixture of the tests that work the window while a Load runs.
#pragma once

#include <gtest/gtest.h>

#include "app_fixture.h"

namespace test {

// The main window as at start, listing files, in front and with the focus in the list, as a user
// who is about to start a Load leaves it. A Load that a failed test left running ends after it, so
// the next test starts without one.
class RunningLoadFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TForm1& form_ = Form();
};

}  // namespace test
