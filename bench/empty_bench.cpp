// Esc while the next Load empties a list of a million rows: the rows go on going a slice at a
// time, and the window's longest wait for an answer (gui_watch, from another thread) stays short.
// Beside it, the same list emptied at once (LB_RESETCONTENT), as a stop did it before: the wait
// that the window would give.
//
//   empty_bench.exe [--repeats N] [--budget S] [--rows N]
//   --repeats   runs of each measurement (3)
//   --budget    no further run of a measurement once its runs took S seconds (300)
//   --rows      rows of the previous listing (1,000,000)
#include <windows.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "app_harness.h"
#include "bench_support.h"
#include "clock.h"
#include "generated_folder.h"
#include "gui_watch.h"

namespace {

// The goal: the window answers within this while the list is emptied.
constexpr double kGoalMs = 100;

// A folder whose reading waits until it is let go: the next Load adds no row, so every row the
// list loses is one of the previous listing.
class HeldFolder final : public spisator::core::DirectoryEnumeration {
 public:
  HeldFolder() : released_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~HeldFolder() override { ::CloseHandle(released_); }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  spisator::core::FindResult FindFirst(std::u16string_view,
                                       spisator::core::DirectoryEntry&) override {
    ::WaitForSingleObject(released_, INFINITE);
    return spisator::core::kNoMoreEntries;
  }
  spisator::core::FindResult FindNext(spisator::core::DirectoryEntry&) override {
    return spisator::core::kNoMoreEntries;
  }
  void FindClose() override {}
  void Release() { ::SetEvent(released_); }

 private:
  HANDLE released_;
};

// Fills the list with `rows` generated rows through a Load; false when it did not end whole.
bool Fill(TForm1& form, std::size_t rows) {
  form.ListFolder(u"C:\\poprzedni", std::make_shared<bench::GeneratedFolder>(rows),
                  std::make_shared<bench::GeneratedSizes>());
  return test::WaitForLoad(form, 600000) && form.ListBox1.Items.Count() == static_cast<int>(rows);
}

struct Run {
  double longestMs = 0;  // the window's longest wait for an answer
  double seconds = 0;    // from Esc to the end of the Load, or of the emptying at once
  int leftAtEsc = 0;     // rows of the previous listing still there when Esc came
};

// Esc as soon as the next Load has begun to empty the list.
bool EscWhileEmptying(TForm1& form, std::size_t rows, Run& run) {
  auto held = std::make_shared<HeldFolder>();
  bench::GuiWatch watch(form.Handle(), form.Label1.Handle(), form.ListBox1.Handle());
  form.ListFolder(u"C:\\nastepny", held, std::make_shared<bench::GeneratedSizes>());
  const bool began =
      test::PumpUntil([&] { return form.ListBox1.Items.Count() < static_cast<int>(rows); }, 10000);
  run.leftAtEsc = form.ListBox1.Items.Count();
  const long long pressed = test::Ticks();
  ::PostMessageW(form.ListBox1.Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  const bool ended = test::WaitForLoad(form, 120000);
  run.seconds = test::TicksToSeconds(test::Ticks() - pressed);
  run.longestMs = watch.Stop().window.longestMs;
  held->Release();
  return began && ended && form.ListBox1.Items.Count() == 0;
}

// The list emptied in one call, timed by the same watch.
bool EmptyAtOnce(TForm1& form, Run& run) {
  bench::GuiWatch watch(form.Handle(), form.Label1.Handle(), form.ListBox1.Handle());
  test::PumpFor(50);
  run.leftAtEsc = form.ListBox1.Items.Count();
  const long long started = test::Ticks();
  form.ListBox1.Items.Clear();
  run.seconds = test::TicksToSeconds(test::Ticks() - started);
  test::PumpFor(50);
  run.longestMs = watch.Stop().window.longestMs;
  return form.ListBox1.Items.Count() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bench::BenchProgram program("empty_bench", argc, argv, 3);
  TForm1* form = program.StartMainWindow();
  if (form == nullptr) return bench::BenchProgram::kCouldNotRun;
  const std::size_t rows = program.Number("--rows", 1000000);
  bench::UsePlainRows(*form);

  std::vector<Run> sliced, atOnce;
  double spent = 0;
  while (program.repeats().Another(static_cast<int>(sliced.size()), spent)) {
    const double began = test::Now();
    Run slicedRun, atOnceRun;
    if (!Fill(*form, rows) || !EscWhileEmptying(*form, rows, slicedRun) || !Fill(*form, rows) ||
        !EmptyAtOnce(*form, atOnceRun)) {
      std::printf("a run did not end as it should\n");
      return program.Finish(bench::Verdict::kCouldNotRun);
    }
    sliced.push_back(slicedRun);
    atOnce.push_back(atOnceRun);
    spent += test::Now() - began;
  }

  bench::PrintHeading("Esc while the next Load empties a list of " + std::to_string(rows) +
                      " rows");
  bool holds = true;
  for (std::size_t i = 0; i < sliced.size(); ++i) {
    std::printf(
        "  run %zu: Esc with %d rows left, the Load ended %s later; the window's longest wait "
        "%.1f ms. Emptied at once: %s, the longest wait %.1f ms\n",
        i + 1, sliced[i].leftAtEsc, bench::Millis(sliced[i].seconds).c_str(), sliced[i].longestMs,
        bench::Millis(atOnce[i].seconds).c_str(), atOnce[i].longestMs);
    holds = holds && sliced[i].longestMs <= kGoalMs;
  }
  std::printf("  goal: the longest wait at most %.0f ms in every run: %s\n", kGoalMs,
              holds ? "holds" : "DOES NOT HOLD");
  return program.Finish(bench::Holds(holds));
}
