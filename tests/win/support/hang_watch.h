// Ends a test program whose window's thread is stuck for good, saying so.
#pragma once

#include <windows.h>

#include <thread>

namespace test {

// Ends the test program with a message when the window's thread has stopped answering for good:
// a deadlock would otherwise hold the run until the test runner gives up on it.
class HangWatch {
 public:
  explicit HangWatch(HWND window);
  ~HangWatch();
  HangWatch(const HangWatch&) = delete;
  HangWatch& operator=(const HangWatch&) = delete;

 private:
  static constexpr int kSilentSeconds = 30;
  void Watch() const;

  const HWND window_;
  const HANDLE over_;
  std::thread thread_;
};

}  // namespace test
