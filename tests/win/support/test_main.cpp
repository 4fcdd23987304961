// Runs a test binary's cases inside one application object, as the program runs its handlers.
#include <gtest/gtest.h>

#include "ui/application.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  ui::TApplication application;
  application.Initialize();
  return RUN_ALL_TESTS();
}
