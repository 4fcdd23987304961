// load_watcher.exe, started beside the test to watch the form from its own process while a Load
// runs, and what it saw.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "answer_clock.h"
#include "app_harness.h"
#include "child_process.h"

namespace test {

// What load_watcher saw from its own process.
struct WatchReport {
  int hung = -1;
  int unanswered = -1;
  int slowestMs = -1;
  int referenceMs = -1;  // an idle thread's slowest answer over the same looks
  int looks = 0;
  long long actedAt = 0;  // performance-counter ticks, shared by the processes of the machine
  long long answer = -1;  // what the session-end query was answered
  long long paintedAt = 0;
  std::vector<long long> rowsWhileLoading;
  std::vector<std::u16string> texts;
};

// load_watcher.exe watching the form from the start of a Load until Finish; it times the window's
// answers from WindowAnswers on.
class Watcher {
 public:
  Watcher(TForm1& form, const wchar_t* action, int actAfter);
  ~Watcher();
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  bool started() const { return process_->Started(); }
  // Called as this thread goes on to handle the window's messages: a round trip sent while the
  // test's own code ran could not have been answered sooner.
  void WindowAnswers() const { ::SetEvent(answering_); }
  const std::string& why() const { return process_->Why(); }

  // Tells the watcher to end and reads its report; the window answers it meanwhile.
  WatchReport Finish();

 private:
  // Timed beside the window, to tell the window's waits from the machine's.
  const ReferenceWindow reference_;
  std::wstring doneName_;
  std::wstring answeringName_;
  std::wstring report_;
  HANDLE done_ = nullptr;
  HANDLE answering_ = nullptr;
  std::optional<ChildProcess> process_;
};

}  // namespace test
