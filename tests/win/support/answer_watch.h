// Another thread asking the window for an answer (WM_NULL) again and again, as the system and
// other programs do, each time beside an idle thread's window (testkit/answer_clock.h): the
// window's longest wait beyond the idle thread's is the longest time its thread did not look at
// its messages.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

#include "answer_clock.h"

namespace test {

class AnswerWatch {
 public:
  // A look every `pauseMs` after the last; `afterEachLook`, when given, runs on the watching
  // thread after every look.
  AnswerWatch(HWND window, DWORD pauseMs, std::function<void()> afterEachLook = nullptr);
  ~AnswerWatch();
  AnswerWatch(const AnswerWatch&) = delete;
  AnswerWatch& operator=(const AnswerWatch&) = delete;

  // The looks from now on count in Answers(), those before in BeforeBegin(): a test begins when
  // the window's thread does nothing but handle its messages.
  void Begin() { begun_ = true; }
  // Ends the watch; the looks since Begin. Called on the window's thread, which answers the look
  // under way meanwhile: a join alone would keep that look waiting for its whole time, counted
  // as the window's.
  const AnswerClock& Stop();

  const AnswerClock& BeforeBegin() const { return before_; }
  const AnswerClock& Answers() const { return after_; }

 private:
  const ReferenceWindow reference_;
  AnswerClock before_;
  AnswerClock after_;
  std::atomic<bool> begun_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

}  // namespace test
