/*
 * Measures how long a window's thread takes to answer messages sent from another thread. The
 * constructor starts an idle thread with a window of its own, waits until that is ready, and then
 * starts the watch thread, which sends to both windows in turn. Only the watch thread writes the
 * figures while it runs; Stop joins it before handing them out, so they need no lock. The
 * functions at the end work on those finished figures.
 */
#include "gui_watch.h"

#include <algorithm>
#include <cstdio>

#include "clock.h"

namespace bench {

namespace {

// In milliseconds. It bounds each send, so a hung window cannot hold the watch for good.
constexpr UINT kAnswerWithin = 5000;

// Processor milliseconds `thread` has used; -1 when the system does not tell.
double CpuMs(HANDLE thread) {
  FILETIME created, exited, kernel, user;
  if (thread == nullptr || !::GetThreadTimes(thread, &created, &exited, &kernel, &user)) return -1;
  const auto ms = [](const FILETIME& time) {
    // A FILETIME counts units of 100 ns in two 32-bit halves; 10,000 of them make 1 ms.
    return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                               time.dwLowDateTime) *
           1e-4;
  };
  return ms(kernel) + ms(user);
}

// Messages sent to one thread's windows, each answer's wait timed: the waits of all of them
// count, whichever message it was. A long wait is placed between the list's row counts read
// before and after it, with the processor time the thread used meanwhile.
class Asker {
 public:
  Asker(GuiWatch::Answers& answers, HANDLE thread) : answers_(answers), thread_(thread) {}

  // False when no answer came within kAnswerWithin.
  bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR& result) {
    // Read before the clock starts, so the cost of this query is not timed as part of the wait.
    const double cpuBefore = thread_ != nullptr ? CpuMs(thread_) : -1;
    const long long asked = test::Ticks();
    const bool answered = ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL,
                                                kAnswerWithin, &result) != 0;
    const double waited = test::TicksToMs(test::Ticks() - asked);
    ++answers_.asked;
    if (!answered) ++answers_.unanswered;
    if (waited > kLongestBusyMs) ++answers_.over50Ms;
    if (waited > answers_.longestMs) {
      answers_.longestMs = waited;
      answers_.longestAt = asked;
    }
    if (waited > GuiWatch::kNotedWaitMs) {
      const double cpuAfter = cpuBefore >= 0 ? CpuMs(thread_) : -1;
      // rowsAfter stays -1 as a mark that the wait is still open, until CountRows fills it in.
      answers_.longer.push_back(
          {asked, waited, rows_, -1, cpuAfter >= 0 ? cpuAfter - cpuBefore : -1.0});
    }
    return answered;
  }
  // The rows of `list`, read through Send; the long waits since the last count get it as theirs.
  void CountRows(HWND list) {
    DWORD_PTR count = 0;
    if (!Send(list, LB_GETCOUNT, 0, 0, count)) return;
    rows_ = static_cast<long long>(count);
    // Goes back from the newest wait and stops at the first one already filled in. A long wait for
    // LB_GETCOUNT itself is included, since Send noted it before rows_ changed. After a failed
    // count the waits stay open for the next one.
    for (auto wait = answers_.longer.rbegin();
         wait != answers_.longer.rend() && wait->rowsAfter < 0; ++wait)
      wait->rowsAfter = rows_;
  }

 private:
  GuiWatch::Answers& answers_;
  HANDLE thread_;
  long long rows_ = -1;
};

}  // namespace

// idle_ starts running in the initializer list, so it must stay declared after the atomics that
// RunIdle writes.
GuiWatch::GuiWatch(HWND window, HWND label, HWND list, int watchPriority)
    : window_(window), label_(label), list_(list), watchPriority_(watchPriority), idle_([this] {
        RunIdle();
      }) {
  // GetCurrentThread returns a pseudo handle that means whichever thread uses it, so the watch
  // needs a real one. If the duplication fails, processor times are reported as -1.
  HANDLE thread = nullptr;
  if (::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &thread,
                        THREAD_QUERY_LIMITED_INFORMATION, FALSE, 0))
    windowThread_.reset(thread);
  // The idle thread names itself once its window is there (or could not be made).
  while (idleThreadId_.load() == 0) ::Sleep(1);
  // Started last, because Run reads idleWindow_ once at its beginning.
  thread_ = std::thread([this] { Run(); });
}

GuiWatch::~GuiWatch() { Stop(); }

// Can be called again, as the destructor does: threads already joined are skipped and the same
// figures come back.
GuiWatch::Figures GuiWatch::Stop() {
  stop_ = true;
  // The watch may be waiting for this thread to answer: messages sent to it are handled.
  while (thread_.joinable() && !ended_) {
    // The peek lets this thread answer sent messages; posted ones stay in the queue.
    MSG message;
    ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    ::Sleep(1);
  }
  if (thread_.joinable()) thread_.join();
  // The idle thread ends after the watch, so its window exists for as long as the watch sends to
  // it.
  if (idle_.joinable()) {
    ::PostThreadMessageW(idleThreadId_.load(), WM_QUIT, 0, 0);
    idle_.join();
  }
  return figures_;
}

void GuiWatch::RunIdle() {
  MSG message;
  ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue
  HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
  idleWindow_ = window;
  // Stored last: the constructor takes a nonzero id as the sign that the message queue exists and
  // idleWindow_ is final, even if null.
  idleThreadId_ = ::GetCurrentThreadId();
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
  // A window can be destroyed only by the thread that created it.
  if (window != nullptr) ::DestroyWindow(window);
}

void GuiWatch::Run() {
  ::SetThreadPriority(::GetCurrentThread(), watchPriority_);
  long long lastLabel = 0;
  // 50 ms in ticks: about 500,000 for a counter of 10 MHz.
  const long long labelEvery = static_cast<long long>(0.05 / test::TicksToSeconds(1));
  const HWND idle = idleWindow_.load();
  Asker window(figures_.window, windowThread_.get());
  Asker idleThread(figures_.idle, nullptr);
  while (!stop_) {
    DWORD_PTR result = 0;
    window.Send(window_, WM_NULL, 0, 0, result);
    // Counted straight after the answer, which closes waits noted since the last count. A long
    // wait on the label below is closed in the next round, or keeps -1 if there is none.
    if (list_ != nullptr) window.CountRows(list_);
    if (idle != nullptr) idleThread.Send(idle, WM_NULL, 0, 0, result);
    const long long now = test::Ticks();
    if (label_ != nullptr && now - lastLabel >= labelEvery) {
      lastLabel = now;
      wchar_t text[1024]{};
      if (window.Send(label_, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), result)) {
        const std::u16string read(reinterpret_cast<const char16_t*>(text));
        const long long at = test::Ticks();
        // An unchanged text only moves lastAt on; reads of A, A, B leave two entries. A text that
        // comes back later gets a new entry.
        if (figures_.texts.empty() || figures_.texts.back().text != read)
          figures_.texts.push_back({at, at, read});
        else
          figures_.texts.back().lastAt = at;
      }
    }
    ::Sleep(2);
  }
  ended_ = true;
}

bool PrintAnswers(const TimedLoad& load, const GuiWatch::Figures& seen, double goalMs) {
  const GuiWatch::Answers& window = seen.window;
  // Without a single message asked there is no evidence, so that does not hold either.
  const bool holds = window.unanswered == 0 && window.asked > 0 && window.longestMs <= goalMs;
  std::printf(
      "  window's answers: %d messages (WM_NULL, LB_GETCOUNT, WM_GETTEXT), longest wait %.1f ms "
      "(%.2f s after the start of a Load of "
      "%.2f s), %d waits over %.0f ms, %d unanswered: %s\n",
      window.asked, window.longestMs, test::TicksToSeconds(window.longestAt - load.startedAt),
      load.seconds, window.over50Ms, kLongestBusyMs, window.unanswered,
      holds ? "holds" : "DOES NOT HOLD");
  // The longest waits, in the order they came.
  std::vector<GuiWatch::LongWait> longest = window.longer;
  // Sorted by length to pick the ten longest, then by time for printing. This works on a copy, so
  // the totals below still cover every noted wait.
  std::sort(longest.begin(), longest.end(),
            [](const GuiWatch::LongWait& a, const GuiWatch::LongWait& b) { return a.ms > b.ms; });
  if (longest.size() > 10) longest.resize(10);
  std::sort(longest.begin(), longest.end(),
            [](const GuiWatch::LongWait& a, const GuiWatch::LongWait& b) { return a.at < b.at; });
  double waitedMs = 0;
  double ranMs = 0;
  for (const GuiWatch::LongWait& wait : window.longer) {
    waitedMs += wait.ms;
    // An unknown processor time (-1) adds nothing instead of lowering the sum.
    ranMs += std::max(0.0, wait.windowCpuMs);
  }
  std::printf(
      "  %zu waits over %.0f ms, %.2f s in all, in which the window's thread ran %.2f s; the "
      "longest, in order:\n",
      window.longer.size(), GuiWatch::kNotedWaitMs, waitedMs / 1000, ranMs / 1000);
  for (const GuiWatch::LongWait& wait : longest) {
    std::printf(
        "    %6.1f ms at %6.2f s, rows in the list %lld before it and %lld after; the window's "
        "thread ran %.0f ms of it\n",
        wait.ms, test::TicksToSeconds(wait.at - load.startedAt), wait.rowsBefore, wait.rowsAfter,
        wait.windowCpuMs);
  }
  std::printf(
      "  beside it, a thread that only waits for messages: longest wait %.1f ms (%.2f s after the "
      "start), %d waits over %.0f ms\n",
      seen.idle.longestMs, test::TicksToSeconds(seen.idle.longestAt - load.startedAt),
      seen.idle.over50Ms, kLongestBusyMs);
  std::printf(
      "  the window's thread used %.2f s of processor in the Load's %.2f s (%.0f %%), the "
      "whole process %.2f s\n",
      load.windowCpu, load.seconds, load.seconds > 0 ? 100 * load.windowCpu / load.seconds : 0.0,
      load.processCpu);
  // The idle thread's figures are printed for comparison and do not affect the result.
  return holds;
}

long long ProgressSetAfter(const GuiWatch::Figures& seen, long long after) {
  static constexpr std::u16string_view kRead = u" \u2014 wczytano ";
  for (std::size_t i = 1; i < seen.texts.size(); ++i) {
    // If the previous text was still read after the given time, this one was set later. With
    // lastAt 100 and 200 for the first two texts and 150 given, the third is the first candidate.
    if (seen.texts[i - 1].lastAt <= after) continue;
    const std::u16string& text = seen.texts[i].text;
    const std::size_t at = text.find(kRead);
    if (at == std::u16string::npos) continue;
    long long count = 0;
    bool digits = false;
    for (std::size_t k = at + kRead.size(); k < text.size(); ++k) {
      if (text[k] >= u'0' && text[k] <= u'9') {
        count = count * 10 + (text[k] - u'0');
        // Steps over the no-break spaces that group the digits, so 12 345 is read as 12345.
        digits = true;
      } else if (text[k] != u'\u00A0') {
        break;
      }
    }
    // The phrase without a number after it does not count; the search goes on with the next text.
    if (digits) return count;
  }
  return -1;
}

}  // namespace bench
