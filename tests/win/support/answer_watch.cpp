/*
 * The watching thread times each look into one of two clocks, picked afresh by begun_, until Stop
 * ends it.
 */
#include "answer_watch.h"

#include <utility>

#include "app_harness.h"

namespace test {

AnswerWatch::AnswerWatch(HWND window, DWORD pauseMs, std::function<void()> afterEachLook)
    : before_(window, reference_.Handle()),
      after_(window, reference_.Handle()),
      thread_([this, pauseMs, afterEachLook = std::move(afterEachLook)] {
        while (!stop_) {
          (begun_ ? after_ : before_).Look(5000);
          if (afterEachLook) afterEachLook();
          ::Sleep(pauseMs);
        }
        ended_ = true;
      }) {}

AnswerWatch::~AnswerWatch() { Stop(); }

const AnswerClock& AnswerWatch::Stop() {
  stop_ = true;
  // After an earlier Stop, the destructor's call finds ended_ set and the thread no longer
  // joinable, so nothing is joined twice.
  PumpUntil([this] { return ended_.load(); }, 10000);
  if (thread_.joinable()) thread_.join();
  return after_;
}

}  // namespace test
