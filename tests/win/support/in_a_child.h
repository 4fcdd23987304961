// Checks run in a child process of the test binary (the child of a gtest death test), for what
// ends the application it runs in: a close of the main window, the end of the session. One
// instance of the program runs per session, so a binary that runs such checks makes no window of
// its own.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace test {

// Runs `checks` and exits with status 0 when every check held, 1 otherwise, and 3 when they have
// not ended within `mostMs` (the window's thread stuck). The child of a death test prints
// nothing: its failures are gathered and written to its standard error, which the test waiting
// for it (EXPECT_EXIT(..., testing::ExitedWithCode(0), "")) shows.
[[noreturn]] inline void ExitWithTheChecks(const std::function<void()>& checks,
                                           DWORD mostMs = 40000) {
  // Nothing here may leave the test that waits for this process waiting for ever.
  std::thread([mostMs] {
    ::Sleep(mostMs);
    std::fprintf(stderr, "the child did not end within %lu ms: the window's thread is stuck\n",
                 static_cast<unsigned long>(mostMs));
    ::ExitProcess(3);
  }).detach();
  testing::TestPartResultArray failures;
  {
    const testing::ScopedFakeTestPartResultReporter gathering(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
    checks();
  }
  for (int i = 0; i < failures.size(); ++i) {
    const testing::TestPartResult& failure = failures.GetTestPartResult(i);
    std::fprintf(stderr, "%s:%d: %s\n", failure.file_name() != nullptr ? failure.file_name() : "?",
                 failure.line_number(), failure.message());
  }
  std::exit(failures.size() == 0 ? 0 : 1);
}

}  // namespace test
