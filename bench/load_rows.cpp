/*
 * Times Loads of generated folders through the form and judges them against goals for painting,
 * scrolling, memory, answers and speed. A benchmark empties the list, has LoadGenerated run the
 * Load, passes the result to CheckGenerated, and folds goals and correctness into one Verdict, so
 * a fast Load that listed wrongly still fails. The benchmarks share one form and change its
 * LoadSettings or LoadFeedback, so they must run one after another, and they put the defaults back
 * when done. RowsBenchmarks runs three of them in a fixed order under the caller's settings;
 * BusyMachine and ShareBenchmark choose their own.
 */
#include "load_rows.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_harness.h"
#include "clock.h"
#include "generated_folder.h"
#include "gui_watch.h"
#include "list_fill.h"
#include "listing/file_system.h"
#include "timed_load.h"

namespace bench {

namespace {

// A Load of a generated folder of `count` files through TForm1::ListFolder, as a Load of a chosen
// folder runs (list emptied, the Load's threads, rows taken by the window, label, beep).
TimedLoad LoadGenerated(TForm1& form, const std::u16string& path,
                        const std::shared_ptr<GeneratedFolder>& folder,
                        const std::shared_ptr<GeneratedSizes>& sizes) {
  // The lambda borrows the arguments by reference, so it must not be kept beyond this call.
  return TimeLoad(form, [&] { form.ListFolder(path, folder, sizes); });
}

// ShareBenchmark passes a UNC path instead, because the number of lookups in flight is asked for
// by path.
const std::u16string kLocalPath = u"C:\\generated";

// The figures of one LoadMillion call: memory in bytes, times in seconds.
struct MillionRun {
  TimedLoad load;
  // Empty when the Load listed everything as it should; otherwise what CheckGenerated found.
  std::string wrong;
  // Both are unsigned, so they are turned into doubles before subtracting; a process that shrank
  // would otherwise show a huge growth.
  std::size_t before = 0;
  std::size_t after = 0;
  std::size_t textBytes = 0;  // UTF-16 code units of every row and label, times 2
  // Already counted in textBytes, so the text of the rows alone is textBytes - labelText.
  std::size_t labelText = 0;
  // What SizeLabels reports that it holds, to be set against labelText, the plain size of the same
  // labels.
  std::size_t labelBytes = 0;
  double emptied = 0;  // seconds that emptying the rows of the run before took
  // False when the wait ran out; memoryHolds then fails, as the second memory reading may include
  // what the threads still held.
  bool threadsEnded = false;
  double scrollToEnd = 0;
  int drawsScroll = 0;
  int topAfterScroll = 0;
  double scrollToTop = 0;
};

// The order of steps is the measurement: empty the list, settle, read memory, Load, wait for the
// threads, settle, read memory again. Checking, reading the text and scrolling come afterwards so
// that what they allocate stays out of the growth.
MillionRun LoadMillion(TForm1& form, std::size_t rows) {
  MillionRun run;
  // Done before the first memory reading, so the rows of the run before are not part of the
  // baseline.
  run.emptied = EmptyList(form);
  ::Sleep(100);
  test::Pump();

  // Taken before the Load starts threads of its own; WaitForThreads gets this count to tell when
  // they are gone.
  const int threads = ProcessThreads();
  // Read before the folder and the sizes are made, so whatever of them is still alive at the
  // second reading counts as growth.
  run.before = PrivateBytes();
  run.load = LoadGenerated(form, kLocalPath, std::make_shared<GeneratedFolder>(rows),
                           std::make_shared<GeneratedSizes>());
  // What the Load's threads held is freed once they have ended.
  run.threadsEnded = WaitForThreads(threads, 10000);
  ::Sleep(100);
  test::Pump();
  // Must stay ahead of CheckGenerated and the Read loop, whose own allocations would otherwise be
  // charged to the Load.
  run.after = PrivateBytes();
  run.wrong = CheckGenerated(form, run.load, rows);
  run.labelBytes = form.SizeLabels->MemoryBytes();
  // The text as UTF-16, the form both lists are given it in, whatever they keep it in.
  std::u16string buffer;
  // The buffers are reused from row to row and just the lengths are kept, so it does not matter
  // that a later Read overwrites them.
  std::u16string labelBuffer;
  // Goes by the rows the Load reported, not by the rows asked for; a Load that came up short is
  // already noted in run.wrong.
  for (int i = 0; i < run.load.rows; ++i) {
    // A label of 8 code units adds 16 bytes to labelText and to textBytes; a name of 24 code units
    // adds 48 bytes to textBytes alone.
    const std::size_t label = form.SizeLabels->Read(i, labelBuffer).size() * sizeof(char16_t);
    run.labelText += label;
    run.textBytes += form.ListBox1.Items.Read(i, buffer).size() * sizeof(char16_t) + label;
  }

  HWND list = form.ListBox1.Handle();
  const int count = form.ListBox1.Items.Count();
  // Clears the count, so that drawsScroll holds the rows painted by the jump to the end and none
  // from the Load.
  ResetPaints();
  // UpdateWindow has the pending WM_PAINT handled before it returns, so the time covers the
  // drawing as well as the change of the top index.
  double start = test::Now();
  ::SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(count - 1), 0);
  ::UpdateWindow(list);
  run.scrollToEnd = test::Now() - start;
  run.drawsScroll = PaintedRows().rows;
  // A list box stops scrolling at its last full page, so this is normally less than count - 1:
  // with 1,000,000 rows and 30 visible it would be 999970.
  run.topAfterScroll = static_cast<int>(::SendMessageW(list, LB_GETTOPINDEX, 0, 0));

  // The way back is timed for the table but has no goal, and its painting is not counted, since
  // drawsScroll is already taken.
  start = test::Now();
  ::SendMessageW(list, LB_SETTOPINDEX, 0, 0);
  ::UpdateWindow(list);
  run.scrollToTop = test::Now() - start;
  test::Pump();
  return run;
}

// Holds when the painting, the scroll to the end, the memory and the listing all hold. The Load's
// time is printed beside the bare list box but does not enter the verdict.
Verdict MillionRows(TForm1& form, std::size_t rows, const Repeats& repeats) {
  PrintHeading("Load of " + std::to_string(rows) +
               " rows: a generated folder through the program's Load (no disk)");
  std::printf(
      "Names of 21-26 code units, sizes of every class, looked up on the Load's threads; the "
      "window takes the rows as they come.\nAfter each Load: LB_SETTOPINDEX to the last row + "
      "UpdateWindow, and back to the top. Before each: the benchmark empties the list at once\n"
      "(Items.Clear, LB_RESETCONTENT; \"emptied\" is what that took on the window's thread).\n");
  UsePlainRows(form);
  const int visible = VisibleRows(form);

  // Made once before the runs: the bare list box is then not charged for making names, and the
  // vector's memory is in both readings of a run, so it cancels out.
  std::vector<std::u16string> lines;
  lines.reserve(rows);
  for (std::size_t i = 0; i < rows; ++i) lines.push_back(GeneratedName(i));

  std::vector<MillionRun> runs;
  std::vector<BareListRun> bare;
  double spent = 0;
  // Only the seconds of the Loads count as spent, not the bare fills, the scrolling or the
  // settling.
  while (repeats.Another(static_cast<int>(runs.size()), spent)) {
    runs.push_back(LoadMillion(form, rows));
    spent += runs.back().load.seconds;
    // Filled right after each Load, so bare[r] belongs to runs[r] and the two were measured under
    // similar conditions.
    bare.push_back(BareListBox(lines));
  }

  std::printf("\n%-4s %10s %9s %9s %8s %9s %10s %6s %8s %10s %12s %12s %12s %10s\n", "run", "Load",
              "win cpu", "all cpu", "painted", "screens/s", "to end", "draws", "top", "to top",
              "growth", "SizeLabels", "bare list", "emptied");
  std::string wrong;
  bool paintsHold = true;
  int mostPainted = 0;
  double mostScreens = 0;
  std::vector<double> loads, bareFill, scroll;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const MillionRun& m = runs[r];
    const PaintFigures paints = PaintsOf(m.load, visible);
    // The first run shows "-" for emptied, because no run before it left rows to clear. The growth
    // is subtracted as doubles and may come out negative in later runs.
    std::printf("%-4zu %10s %9s %9s %8d %9.2f %10s %6d %8d %10s %12s %12s %12s %10s\n", r + 1,
                Millis(m.load.seconds).c_str(), Millis(m.load.windowCpu).c_str(),
                Millis(m.load.processCpu).c_str(), paints.painted, paints.screensPerSecond,
                Millis(m.scrollToEnd).c_str(), m.drawsScroll, m.topAfterScroll,
                Millis(m.scrollToTop).c_str(),
                MiB(static_cast<double>(m.after) - static_cast<double>(m.before)).c_str(),
                MiB(static_cast<double>(m.labelBytes)).c_str(),
                MiB(static_cast<double>(bare[r].growth)).c_str(),
                r == 0 ? "-" : Millis(m.emptied).c_str());
    // Keeps the first complaint; later ones are dropped.
    if (wrong.empty() && !m.wrong.empty()) wrong = m.wrong;
    // One run over the painting limit fails the whole benchmark, unlike the scroll goal, which
    // goes by the median.
    paintsHold = paintsHold && paints.Holds();
    mostPainted = std::max(mostPainted, paints.painted);
    mostScreens = std::max(mostScreens, paints.screensPerSecond);
    loads.push_back(m.load.seconds);
    bareFill.push_back(bare[r].seconds);
    scroll.push_back(m.scrollToEnd);
  }
  const Stats scrollStats = Summarize(scroll);
  // In seconds, so 0.1 is the 100 ms printed below. With three runs, one slow scroll does not
  // break the goal.
  const bool scrollHolds = scrollStats.median <= 0.1;

  // Memory from the first run: later runs reuse the heap that the run before gave back.
  const MillionRun& first = runs.front();
  const double growth = static_cast<double>(first.after) - static_cast<double>(first.before);
  const double text = static_cast<double>(first.textBytes);
  const double rowText = text - static_cast<double>(first.labelText);
  const double labels = static_cast<double>(first.labelBytes);
  // A remainder, not a measurement: anything that grew besides the labels lands here. A growth of
  // 100 MiB with 30 MiB of labels leaves 70 MiB.
  const double listPart = growth - labels;
  // The growth allowed per byte of UTF-16 text. At 48 bytes of name and 16 of label a row,
  // 1,000,000 rows hold 64,000,000 bytes of text and may grow the process by 110,080,000.
  constexpr double kMemoryGoal = 1.72;
  // A Load that listed wrongly, left threads running or listed no text cannot pass: without text >
  // 0, no growth against no text would meet the goal.
  const bool memoryHolds =
      first.wrong.empty() && first.threadsEnded && text > 0 && growth <= kMemoryGoal * text;

  // The returned verdict is left unused, as this table is for comparison and its row has 0 in
  // place of a limit.
  PrintTable("Load of " + std::to_string(rows) + " generated rows, start to beep",
             "LB_ADDSTRING of the same lines to a bare hidden list box on one thread, reserved in "
             "the same steps",
             {{"Load (ListFolder, the Load's threads)", loads, bareFill, 0}});

  std::printf("\nResults for %zu rows (one screen: %d rows)\n", rows, visible);
  std::printf(
      "  rows painted during a Load  at most %d (%.2f screens a second); allowed: %g screens a "
      "second of the Load, at least %g screens: %s\n",
      mostPainted, mostScreens, kScreensPerSecond, kLeastScreens,
      paintsHold ? "holds" : "DOES NOT HOLD");
  // The times are taken over all runs, while the rows painted and the top index are those of the
  // first.
  std::printf(
      "  scroll top -> end         min %s, median %s, %d rows painted, top index %d "
      "(goal: at once, <= 100 ms): %s\n",
      Millis(scrollStats.min).c_str(), Millis(scrollStats.median).c_str(), first.drawsScroll,
      first.topAfterScroll, scrollHolds ? "holds" : "DOES NOT HOLD");
  std::printf("\nMemory of the first run, from %s\n", PrivateBytesSource());
  std::printf("  private bytes before      %s\n", MiB(static_cast<double>(first.before)).c_str());
  std::printf("  private bytes after       %s (the Load's threads %s)\n",
              MiB(static_cast<double>(first.after)).c_str(),
              first.threadsEnded ? "had ended" : "HAD NOT ENDED within 10 s");
  std::printf("  growth                    %s (%.1f bytes a row)\n", MiB(growth).c_str(),
              growth / static_cast<double>(rows));
  std::printf("  text: rows + labels       %s + %s = %s (%.1f bytes a row)\n", MiB(rowText).c_str(),
              MiB(static_cast<double>(first.labelText)).c_str(), MiB(text).c_str(),
              text / static_cast<double>(rows));
  std::printf("  SizeLabels->MemoryBytes() %s (%.2f x its label text)\n", MiB(labels).c_str(),
              labels / static_cast<double>(first.labelText));
  std::printf("  rest: the list box        %s (%.2f x the row text; %.1f bytes a row)\n",
              MiB(listPart).c_str(), listPart / rowText, listPart / static_cast<double>(rows));
  std::printf("  bare list box, same lines %s (%.1f bytes a row)\n",
              MiB(static_cast<double>(bare.front().growth)).c_str(),
              static_cast<double>(bare.front().growth) / static_cast<double>(rows));
  std::printf("  growth / text             %.2f x (goal <= %.2f x): %s\n", growth / text,
              kMemoryGoal, memoryHolds ? "holds" : "DOES NOT HOLD");
  std::printf(
      "Every Load listed every row in order with its label, beeped once and showed no "
      "message box: %s\n",
      wrong.empty() ? "yes" : ("NO (" + wrong + ")").c_str());
  std::fflush(stdout);
  // wrong covers all the runs, whereas memoryHolds looks at the first alone.
  return Holds(paintsHold && scrollHolds && memoryHolds && wrong.empty());
}

// Loads watched from another thread, their enumeration noting when it ran dry: one into an empty
// list, then one over the rows of the first, which the Load empties before it lists.
Verdict WatchedMillion(TForm1& form, std::size_t rows) {
  PrintHeading("The window during a Load of " + std::to_string(rows) +
               " generated rows, watched from another thread");
  std::printf(
      "WM_NULL and LB_GETCOUNT sent every 2 ms (SendMessageTimeoutW), each answer's wait timed; "
      "the enumeration notes when FindNext ran dry\n");
  EmptyList(form);
  bool holds = true;
  // The order matters: the second pass needs the rows the first one left, so the list is not
  // emptied between them.
  for (const bool again : {false, true}) {
    std::printf(again ? "A Load again over the %d rows of the one before:\n"
                      : "A Load into an empty list (%d rows):\n",
                form.ListBox1.Items.Count());
    // Kept in a variable, because RanDryAt is read from it after the Load.
    const auto folder = std::make_shared<GeneratedFolder>(rows);
    TimedLoad load;
    GuiWatch::Figures seen;
    {
      // The watch lives in its own block and is stopped before CheckGenerated and the printing, so
      // their work on the window's thread cannot lengthen the measured waits.
      GuiWatch watch(form.Handle(), form.Label1.Handle(), form.ListBox1.Handle());
      load = LoadGenerated(form, kLocalPath, folder, std::make_shared<GeneratedSizes>());
      seen = watch.Stop();
    }
    const std::string wrong = CheckGenerated(form, load, rows);
    const bool answers = PrintAnswers(load, seen);
    const long long dry = folder->RanDryAt();
    const Paints& paints = load.paints;
    // A time of 0 means that the event did not happen. A first row painted at tick 500 with the
    // enumeration dry at tick 9000 passes; a first paint after tick 9000, or one with no rows
    // listed, fails.
    const bool early =
        paints.firstAt != 0 && paints.listedAtFirst > 0 && dry != 0 && paints.firstAt < dry;
    // Ticks are turned into seconds since the Load's start; -1 stands for an event that did not
    // happen.
    std::printf(
        "  first row painted %.3f s after the start with %d rows listed; FindNext ran dry at %.2f "
        "s; the Load ended at %.2f s: %s\n",
        paints.firstAt != 0 ? test::TicksToSeconds(paints.firstAt - load.startedAt) : -1.0,
        paints.listedAtFirst, dry != 0 ? test::TicksToSeconds(dry - load.startedAt) : -1.0,
        load.seconds, early ? "rows showed before the reading ended" : "DOES NOT HOLD");
    std::printf("  the Load listed every row with its label, beeped once, no message box: %s\n",
                wrong.empty() ? "yes" : ("NO (" + wrong + ")").c_str());
    holds = holds && answers && early && wrong.empty();
  }
  EmptyList(form);
  std::fflush(stdout);
  return Holds(holds);
}

// The cost of the Load's feedback alone: the whole Load of a generated folder with no disk
// behind it, with the feedback and without, in turns.
Verdict FeedbackCost(TForm1& form, std::size_t rows, int repeats) {
  PrintHeading("The Load's feedback on a generated folder of " + std::to_string(rows) +
               " files (no disk)");
  std::vector<double> with, without;
  std::string wrong;
  for (int r = 0; r < repeats; ++r) {
    for (int turn = 0; turn < 2; ++turn) {
      // Swaps the order in every other round: with then without in round 0, without then with in
      // round 1. Drift of the machine or the heap thus does not weigh on the same side each time.
      const bool feedback = (turn == 0) == (r % 2 == 0);
      EmptyList(form);
      form.LoadFeedback = feedback;
      const TimedLoad load =
          LoadGenerated(form, kLocalPath, std::make_shared<GeneratedFolder>(rows),
                        std::make_shared<GeneratedSizes>());
      // Turned back on at once, so that the check and whatever runs next find the form as usual.
      form.LoadFeedback = true;
      const std::string why = CheckGenerated(form, load, rows);
      if (wrong.empty()) wrong = why;
      (feedback ? with : without).push_back(load.seconds);
    }
  }
  EmptyList(form);
  // 1.25 is the largest ratio allowed between the two: if the Load takes 2.0 s without the
  // feedback, it may take 2.5 s with it.
  const Verdict verdict =
      PrintTable("Load with the feedback against the same Load without it", "Load without it",
                 {{"Load of " + std::to_string(rows) + " generated files", with, without, 1.25}});
  std::printf(
      "Every Load listed every row in order with its label, beeped once and showed no "
      "message box: %s\n",
      wrong.empty() ? "yes" : ("NO (" + wrong + ")").c_str());
  return Worst(verdict, Holds(wrong.empty()));
}

}  // namespace

namespace {

// A thread of normal priority on every processor, each doing nothing but computing, while it
// lives.
class BusyProcessors {
 public:
  BusyProcessors() {
    // hardware_concurrency may return 0 when the number is not known; one thread is started then.
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i)
      threads_.emplace_back([this] {
        // Unsigned arithmetic wraps on overflow, so the product is well defined however long the
        // loop runs.
        unsigned long long x = 1;
        while (!stop_.load(std::memory_order_relaxed)) x = x * 6364136223846793005ull + 1;
        // Using the result keeps the compiler from dropping the computation as having no effect.
        sink_.fetch_add(x, std::memory_order_relaxed);
      });
  }
  ~BusyProcessors() {
    // Must come before the joins, which would otherwise wait forever. Relaxed reads in the threads
    // are enough, since the flag announces no other data.
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }
  // The threads hold a pointer to this object, so it must stay where it was made.
  BusyProcessors(const BusyProcessors&) = delete;
  BusyProcessors& operator=(const BusyProcessors&) = delete;
  std::size_t count() const { return threads_.size(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<unsigned long long> sink_{0};
  std::vector<std::thread> threads_;
};

}  // namespace

// Runs four cases, with the processors idle or busy and the Load's threads at lowered or normal
// priority. The lowered cases are printed but leave the verdict alone. The repeats must be at
// least 1, since the summary of each case reads the first and last of its waits.
Verdict BusyMachine(TForm1& form, std::size_t rows, const Repeats& repeats, int watchPriority) {
  PrintHeading("The window's longest wait during a Load of " + std::to_string(rows) +
               " generated rows, with every processor busy beside it and without");
  std::printf(
      "WM_NULL and LB_GETCOUNT sent every 2 ms from another thread; goal: at most 100 ms with "
      "every processor busy, 50 ms without (%u processors here); the watching thread at "
      "priority %d\n",
      std::max(1u, std::thread::hardware_concurrency()), watchPriority);
  UsePlainRows(form);
  bool holds = true;
  for (const bool busy : {false, true})
    for (const bool lowered : {true, false}) {
      // Starting from fresh settings keeps the priority hook of the lowered case out of the normal
      // one. The hook acts on GetCurrentThread, so it lowers whichever thread calls it and has to
      // be called on the Load's own threads.
      form.LoadSettings = spisator::core::LoadSettings{};
      // The program's threads keep the window's priority; lowered, for comparison.
      if (lowered)
        form.LoadSettings.threadStarted = [] {
          ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
        };
      const double goal = busy ? 100 : 50;
      std::vector<double> longest;
      for (int r = 0; r < std::min(repeats.repeats, 3); ++r) {
        std::printf("%s, the Load's threads at %s priority, run %d:\n",
                    busy ? "Every processor busy" : "No other work of this program",
                    lowered ? "a lowered" : "the program's normal", r + 1);
        EmptyList(form);
        // Stays empty in the idle cases. The burners start after the list is emptied, so they slow
        // the Load and not the preparation.
        std::unique_ptr<BusyProcessors> burners;
        if (busy) burners = std::make_unique<BusyProcessors>();
        TimedLoad load;
        GuiWatch::Figures seen;
        {
          GuiWatch watch(form.Handle(), form.Label1.Handle(), form.ListBox1.Handle(),
                         watchPriority);
          load = LoadGenerated(form, kLocalPath, std::make_shared<GeneratedFolder>(rows),
                               std::make_shared<GeneratedSizes>());
          seen = watch.Stop();
        }
        // Ended after the watch has stopped, so the answers were all taken under load, and before
        // the check, which needs no competition.
        burners.reset();
        const std::string wrong = CheckGenerated(form, load, rows);
        const bool answers = PrintAnswers(load, seen, goal);
        longest.push_back(seen.window.longestMs);
        if (!wrong.empty()) std::printf("  the Load went wrong: %s\n", wrong.c_str());
        // The goal is the program's own, at its normal priority; the other is for comparison.
        if (!lowered) holds = holds && answers && wrong.empty();
      }
      // After sorting, the ends are the shortest and the longest. The middle index is 1 for three
      // runs, and also for two, where the longer wait is then shown as the median.
      std::sort(longest.begin(), longest.end());
      std::printf("  longest waits of the runs: %.1f to %.1f ms, median %.1f ms (goal %.0f ms)\n",
                  longest.front(), longest.back(), longest[longest.size() / 2], goal);
    }
  form.LoadSettings = spisator::core::LoadSettings{};
  EmptyList(form);
  std::fflush(stdout);
  return Holds(holds);
}

// Applies the settings to all three benchmarks and leaves the form with default LoadSettings, not
// with those it had before the call.
Verdict RowsBenchmarks(TForm1& form, std::size_t rows, const Repeats& repeats,
                       const spisator::core::LoadSettings& settings) {
  form.LoadSettings = settings;
  std::printf("LoadSettings of these Loads: rowsAhead %zu, lookupThreads %u%s\n",
              settings.rowsAhead, settings.lookupThreads,
              settings.lookupThreads == 0 ? " (as the lookup asks)" : "");
  // A copy, so the cap of 3 holds for MillionRows alone; FeedbackCost below still gets the
  // caller's number.
  Repeats millionRepeats = repeats;
  millionRepeats.repeats = std::min(repeats.repeats, 3);
  // Has to run first: it calls UsePlainRows, which the next two rely on without calling it
  // themselves.
  Verdict verdict = MillionRows(form, rows, millionRepeats);
  // A failure does not stop the later benchmarks; Worst carries it through to the end.
  verdict = Worst(verdict, WatchedMillion(form, rows));
  verdict = Worst(verdict, FeedbackCost(form, rows, repeats.repeats));
  form.LoadSettings = spisator::core::LoadSettings{};
  return verdict;
}

// Compares numbers of lookups in flight when each lookup waits 1 ms. One at a time, 4,000 files
// need at least 4 s of waiting; four at a time, at least 1 s.
Verdict ShareBenchmark(TForm1& form, std::size_t files, const Repeats& repeats) {
  const std::u16string share = u"\\\\serwer\\udzia\u0142";
  PrintHeading("Load of " + std::to_string(files) +
               " files on a share (generated, every lookup waits 1 ms), path \\\\serwer\\udzial");
  std::printf(
      "The stand-in share asks the file system's lookup how many lookups to keep in flight on its "
      "path: %u.\n",
      FileSystemSizes()->LookupsInFlight(share));
  UsePlainRows(form);
  struct ShareWay {
    std::string name;
    unsigned lookupThreads;  // LoadSettings.lookupThreads; 0: as the lookup asks
    std::vector<double> seconds;
  };
  // The first two places have fixed roles below: ways[0] is judged against the goal and ways[1] is
  // what the others are compared with. New ways belong after them.
  std::vector<ShareWay> ways = {{"Load, LoadSettings as they are", 0, {}},
                                {"lookupThreads = 1", 1, {}},
                                {"lookupThreads = 2", 2, {}},
                                {"lookupThreads = 4", 4, {}},
                                {"lookupThreads = 8", 8, {}},
                                {"lookupThreads = 32", 32, {}}};
  std::string wrong;
  std::size_t unknown = 0;
  double spent = 0;
  int rounds = 0;
  while (repeats.Another(rounds, spent)) {
    std::printf("  run %d:", rounds + 1);
    for (std::size_t k = 0; k < ways.size(); ++k) {
      // Each round starts one way further on: round 0 runs 0 to 5, round 1 runs 1 to 5 and then 0.
      // No way keeps the same place in the order.
      ShareWay& way = ways[(k + static_cast<std::size_t>(rounds)) % ways.size()];
      EmptyList(form);
      form.LoadSettings = spisator::core::LoadSettings{};
      form.LoadSettings.lookupThreads = way.lookupThreads;
      // With lookupThreads at 0 the Load goes by what this object asks for, and this mode has it
      // follow the file system's rule for the share's path.
      const auto sizes = std::make_shared<GeneratedSizes>(1, LookupsAsked::kAsTheFileSystemsRule);
      const TimedLoad load =
          LoadGenerated(form, share, std::make_shared<GeneratedFolder>(files), sizes);
      form.LoadSettings = spisator::core::LoadSettings{};
      const std::string why = CheckGenerated(form, load, files);
      if (wrong.empty()) wrong = why;
      // Summed over all ways and rounds; a single lookup of a name that was not generated fails
      // the verdict.
      unknown += sizes->Unknown();
      way.seconds.push_back(load.seconds);
      // Counts all six Loads, but Another is asked between rounds only, so the ways end with
      // equally many results.
      spent += load.seconds;
      std::printf(" %s %s;", way.name.c_str(), Millis(load.seconds).c_str());
      std::fflush(stdout);
    }
    std::printf("\n");
    ++rounds;
  }
  EmptyList(form);
  // The limit is a ratio of times, so 4 x faster is 0.25: if one lookup at a time takes 4 s, the
  // Load with its usual settings may take 1 s.
  std::vector<ResultRow> rows = {
      {ways[0].name + " (goal: >= 4 x faster)", ways[0].seconds, ways[1].seconds, 0.25}};
  // Starts at 2 because the first two ways are already in the row above. These rows are for
  // comparison, with 0 in place of a limit.
  for (std::size_t i = 2; i < ways.size(); ++i)
    rows.push_back({ways[i].name, ways[i].seconds, ways[1].seconds, 0});
  const Verdict verdict =
      PrintTable("Load of the share, start to beep, against one lookup at a time",
                 "the same Load with LoadSettings.lookupThreads = 1", rows);
  std::printf(
      "Every Load listed every row in order with its label, beeped once and showed no "
      "message box: %s; lookups of no generated name: %zu\n",
      wrong.empty() ? "yes" : ("NO (" + wrong + ")").c_str(), unknown);
  std::fflush(stdout);
  // Meeting the speed goal is not enough: a wrong listing or an unknown name fails the benchmark
  // as well.
  return Worst(verdict, Holds(wrong.empty() && unknown == 0));
}

}  // namespace bench
