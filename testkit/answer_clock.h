// How long a window takes to answer, told apart from how long the machine makes any thread wait.
// A round trip to a window (WM_NULL, as the system and other programs send it) takes the time its
// thread is busy or blocked, which the program controls, plus the time the scheduler and the
// prefix's one Wine server keep a ready thread waiting, which it does not: on a machine whose
// cores are all busy, a thread that only waits for messages waited up to 152 ms here (347 ms on
// two busy cores). So each look times the window and then, in the same way, a reference window
// whose thread does nothing but answer; a bound on the window is a bound on how much slower than
// the reference it answered over the same period. Header-only, so that helper programs use it
// without linking anything.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "clock.h"

namespace test {

// A window owned by a thread of its own that does nothing but answer its messages: the reference
// of an AnswerClock. Message-only, so that it takes no part in the display, the focus or the
// z-order.
class ReferenceWindow {
 public:
  ReferenceWindow()
      : made_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), thread_([this] { Run(); }) {
    ::WaitForSingleObject(made_, 30000);
  }
  ~ReferenceWindow() {
    ::PostThreadMessageW(threadId_.load(), WM_QUIT, 0, 0);
    thread_.join();
    ::CloseHandle(made_);
  }
  ReferenceWindow(const ReferenceWindow&) = delete;
  ReferenceWindow& operator=(const ReferenceWindow&) = delete;

  HWND Handle() const { return window_.load(); }

 private:
  void Run() {
    // The window makes this thread's queue, so the quit posted to it cannot be lost.
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    nullptr, nullptr);
    threadId_ = ::GetCurrentThreadId();
    window_ = window;
    ::SetEvent(made_);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    if (window != nullptr) ::DestroyWindow(window);
  }

  std::atomic<HWND> window_{nullptr};
  std::atomic<DWORD> threadId_{0};
  const HANDLE made_;
  std::thread thread_;
};

// The slowest WM_NULL round trips to a window and to its reference, each look timing one and then
// the other in the same way. One thread looks; any thread may read the figures meanwhile.
class AnswerClock {
 public:
  AnswerClock(HWND window, HWND reference) : window_(window), reference_(reference) {}

  // One round trip to the window, then one to the reference, each given up after `timeoutMs`;
  // false when the window did not answer in that time.
  bool Look(UINT timeoutMs) {
    const double window = RoundTripMs(window_, timeoutMs);
    const double reference = RoundTripMs(reference_, timeoutMs);
    if (window > windowMs_) windowMs_ = window;
    if (reference > referenceMs_) referenceMs_ = reference;
    ++looks_;
    const bool answered = window < timeoutMs;
    if (!answered) ++unanswered_;
    return answered;
  }

  double WindowMs() const { return windowMs_; }
  double ReferenceMs() const { return referenceMs_; }
  int Looks() const { return looks_; }
  int Unanswered() const { return unanswered_; }
  // For a test's message: both figures and how many looks they come from.
  std::string Figures() const {
    char text[160];
    std::snprintf(text, sizeof text,
                  "the window's slowest answer %.0f ms, an idle thread's beside it %.0f ms, over "
                  "%d looks",
                  WindowMs(), ReferenceMs(), Looks());
    return text;
  }

  // Milliseconds from sending WM_NULL to `window` to its answer; `timeoutMs` when none came.
  static double RoundTripMs(HWND window, UINT timeoutMs) {
    DWORD_PTR result = 0;
    const long long asked = Ticks();
    if (!::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result))
      return timeoutMs;
    return TicksToMs(Ticks() - asked);
  }

 private:
  const HWND window_;
  const HWND reference_;
  std::atomic<double> windowMs_{0};
  std::atomic<double> referenceMs_{0};
  std::atomic<int> looks_{0};
  std::atomic<int> unanswered_{0};
};

}  // namespace test
