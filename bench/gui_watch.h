// The window's thread watched from another thread during a Load, as the system and other programs
// see it: every few milliseconds messages the window's thread must answer (WM_NULL to the window
// and LB_GETCOUNT to its list through SendMessageTimeoutW, and every 50 ms WM_GETTEXT to its
// label); the longest wait for any answer is the longest stretch the thread was busy. The count
// places each long wait in the Load, the label's text tells how far the reading was. Beside it,
// WM_NULL to a window of a thread that does nothing but wait for messages: its longest wait is
// what the machine's other work alone costs an idle thread meanwhile.
//
// The watch's own thread runs above everything else of the process (time-critical, unless told
// otherwise), so that what it times is the window's answer and not its own wait for a processor.
// Windows boosts a thread whose wait has ended; Linux does not, and under Wine with every
// processor busy a watch at normal priority waits its turn after every answer, which then counts
// as the window's.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "timed_load.h"
#include "ui/handle.h"

namespace bench {

class GuiWatch {
 public:
  struct LabelText {
    long long firstAt = 0;  // performance-counter ticks of the first answer that gave it
    long long lastAt = 0;   // and of the last one
    std::u16string text;
  };
  // A long wait, and the rows in the list just before it and just after.
  struct LongWait {
    long long at = 0;  // ticks of its start
    double ms = 0;
    long long rowsBefore = -1;
    long long rowsAfter = -1;
    double windowCpuMs = -1;  // processor time the window's thread used meanwhile; -1 unknown
  };
  struct Answers {
    double longestMs = 0;     // the longest wait for an answer to a message sent
    long long longestAt = 0;  // ticks of the start of that wait
    int asked = 0;
    int over50Ms = 0;              // waits longer than 50 ms
    int unanswered = 0;            // no answer within 5 s
    std::vector<LongWait> longer;  // the waits over kNotedWaitMs
  };
  struct Figures {
    Answers window;                // the program's window
    Answers idle;                  // the window of the thread that only waits
    std::vector<LabelText> texts;  // each text the label showed, when it was first read
  };

  // The priority of the watch's thread unless told otherwise (load_bench --watch-priority).
  static constexpr int kWatchPriority = THREAD_PRIORITY_TIME_CRITICAL;

  // Waits longer than this are noted one by one.
  static constexpr double kNotedWaitMs = 30;

  // Watches `window`, whose thread is the calling one; reads the text of `label` and the row
  // count of `list` (LB_GETCOUNT after every answer, so a long wait is placed between two
  // counts), and the processor time of the window's thread over each long wait (was it working,
  // or waiting itself?).
  GuiWatch(HWND window, HWND label, HWND list, int watchPriority = kWatchPriority);
  ~GuiWatch();
  GuiWatch(const GuiWatch&) = delete;
  GuiWatch& operator=(const GuiWatch&) = delete;

  // Ends the watch and tells what it saw. Call it on the window's thread: it answers the
  // watch's last message while it waits for it to end.
  Figures Stop();

 private:
  void Run();
  void RunIdle();

  HWND window_;
  HWND label_;
  HWND list_;
  int watchPriority_;
  ui::UniqueKernelHandle windowThread_;
  std::atomic<HWND> idleWindow_{nullptr};
  std::atomic<DWORD> idleThreadId_{0};
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  Figures figures_;
  std::thread idle_;
  std::thread thread_;
};

// The most the window's thread may be busy at a stretch during a Load.
inline constexpr double kLongestBusyMs = 50;

// Prints what the watch saw during `load` (the longest wait for an answer and when it came, the
// waits over kLongestBusyMs, unanswered messages, and the idle thread's longest wait beside it);
// true when the window always answered within `goalMs`.
bool PrintAnswers(const TimedLoad& load, const GuiWatch::Figures& seen,
                  double goalMs = kLongestBusyMs);

// The count of entries read that Label1 showed in the first progress text ("... — wczytano
// 12 345 pozycji…") that was set after `after` (ticks): the one that followed a text still shown
// after it. -1 when there is none.
long long ProgressSetAfter(const GuiWatch::Figures& seen, long long after);

}  // namespace bench
