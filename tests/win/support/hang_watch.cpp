/*
 * Probes a window from its own thread about once a second with WM_NULL, and ends the whole process
 * with status 3 after a run of unanswered probes.
 */
#include "hang_watch.h"

#include <cstdio>

#include <gtest/gtest.h>

namespace test {

HangWatch::HangWatch(HWND window)
    : window_(window),
      over_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      thread_([this] { Watch(); }) {}

HangWatch::~HangWatch() {
  ::SetEvent(over_);
  // The thread waits on over_, so it must have ended before the handle is closed.
  thread_.join();
  ::CloseHandle(over_);
}

void HangWatch::Watch() const {
  int silent = 0;
  while (::WaitForSingleObject(over_, 1000) == WAIT_TIMEOUT) {
    DWORD_PTR result = 0;
    if (::SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result)) {
      // One answer clears the count, so only consecutive silences add up.
      silent = 0;
    } else if (++silent == kSilentSeconds) {
      const testing::TestInfo* running = testing::UnitTest::GetInstance()->current_test_info();
      std::printf("%s: the window's thread has not answered for %d s; it is stuck for good\n",
                  running != nullptr ? running->name() : "?", kSilentSeconds);
      // ExitProcess does not go through exit(), so the message is flushed first.
      std::fflush(stdout);
      ::ExitProcess(3);
    }
  }
}

}  // namespace test
