#include "load_rows.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app_harness.h"
#include "clock.h"
#include "generated_folder.h"
#include "list_fill.h"

namespace bench {

namespace {

struct MillionRun {
  FillResult fill;
  std::size_t before = 0;
  std::size_t after = 0;
  std::size_t labelBytes = 0;
  std::size_t labelText = 0;
  int drawsDuringFill = 0;
  double repaint = 0;
  int drawsRepaint = 0;
  double scrollToEnd = 0;
  int drawsScroll = 0;
  int topAfterScroll = 0;
  double scrollToTop = 0;
};

MillionRun FillMillion(TForm1& form, std::size_t rows) {
  MillionRun run;
  EmptyList(form);
  ::Sleep(100);
  test::Pump();

  HWND list = form.ListBox1.Handle();
  PaintedRows() = 0;
  run.before = PrivateBytes();
  run.fill = FillLikeLoad(form, rows);
  run.after = PrivateBytes();
  run.drawsDuringFill = PaintedRows();
  run.labelBytes = form.SizeLabels->MemoryBytes();
  for (int i = 0; i < form.SizeLabels->Count(); ++i)
    run.labelText += form.SizeLabels->View(i).size() * sizeof(char16_t);

  // EndUpdate has invalidated the list; this is the paint the next turn of the loop makes.
  PaintedRows() = 0;
  double start = test::Now();
  ::UpdateWindow(list);
  run.repaint = test::Now() - start;
  run.drawsRepaint = PaintedRows();

  const int count = form.ListBox1.Items.Count();
  PaintedRows() = 0;
  start = test::Now();
  ::SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(count - 1), 0);
  ::UpdateWindow(list);
  run.scrollToEnd = test::Now() - start;
  run.drawsScroll = PaintedRows();
  run.topAfterScroll = static_cast<int>(::SendMessageW(list, LB_GETTOPINDEX, 0, 0));

  start = test::Now();
  ::SendMessageW(list, LB_SETTOPINDEX, 0, 0);
  ::UpdateWindow(list);
  run.scrollToTop = test::Now() - start;
  test::Pump();
  return run;
}

bool MillionRows(TForm1& form, std::size_t rows, const Repeats& repeats) {
  PrintHeading("Load of " + std::to_string(rows) +
               " rows: the core's scan over a generated folder, the program's sink");
  std::printf(
      "Names of 21-26 code units, sizes of every class; list filled between BeginUpdate and "
      "EndUpdate,\nreserved in doubling steps as the program does; then UpdateWindow (the repaint "
      "after the fill),\nLB_SETTOPINDEX to the last row + UpdateWindow, and back to the top.\n");
  form.CheckBox1.SetChecked(false);

  std::vector<std::u16string> lines;
  lines.reserve(rows);
  for (std::size_t i = 0; i < rows; ++i) lines.push_back(GeneratedName(i));

  std::vector<MillionRun> runs;
  std::vector<BareListRun> bare;
  double spent = 0;
  while (repeats.Another(static_cast<int>(runs.size()), spent)) {
    runs.push_back(FillMillion(form, rows));
    spent += runs.back().fill.seconds;
    bare.push_back(BareListBox(lines));
  }

  std::printf("\n%-4s %10s %6s %10s %6s %10s %6s %8s %10s %12s %12s %12s\n", "run", "fill", "draws",
              "repaint", "draws", "to end", "draws", "top", "to top", "growth", "SizeLabels",
              "bare list");
  bool noPaint = true;
  std::vector<double> fill, bareFill, scroll, repaint, top;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const MillionRun& m = runs[r];
    std::printf("%-4zu %10s %6d %10s %6d %10s %6d %8d %10s %12s %12s %12s\n", r + 1,
                Millis(m.fill.seconds).c_str(), m.drawsDuringFill, Millis(m.repaint).c_str(),
                m.drawsRepaint, Millis(m.scrollToEnd).c_str(), m.drawsScroll, m.topAfterScroll,
                Millis(m.scrollToTop).c_str(),
                MiB(static_cast<double>(m.after) - static_cast<double>(m.before)).c_str(),
                MiB(static_cast<double>(m.labelBytes)).c_str(),
                MiB(static_cast<double>(bare[r].growth)).c_str());
    noPaint = noPaint && m.drawsDuringFill == 0 && m.fill.rows == rows;
    fill.push_back(m.fill.seconds);
    bareFill.push_back(bare[r].seconds);
    scroll.push_back(m.scrollToEnd);
    repaint.push_back(m.repaint);
    top.push_back(m.scrollToTop);
  }
  const Stats fillStats = Summarize(fill);
  const Stats scrollStats = Summarize(scroll);

  // Memory from the first run: later runs reuse the heap that the run before gave back.
  const MillionRun& first = runs.front();
  const double growth = static_cast<double>(first.after) - static_cast<double>(first.before);
  const double text = static_cast<double>(first.fill.textBytes);
  const double rowText = text - static_cast<double>(first.labelText);
  const double labels = static_cast<double>(first.labelBytes);
  const double listPart = growth - labels;
  const bool memoryHolds = growth <= 2 * text;

  PrintTable("Fill of " + std::to_string(rows) + " rows",
             "LB_ADDSTRING of the same lines to a bare hidden list box, reserved in the same steps",
             {{"fill (scan + sink)", fill, bareFill, 0}});

  std::printf("\nResults for %zu rows\n", rows);
  std::printf("  fill time                 min %s, median %s\n", Millis(fillStats.min).c_str(),
              Millis(fillStats.median).c_str());
  std::printf("  paints during the fill    %d in every run (goal 0): %s\n", first.drawsDuringFill,
              noPaint ? "holds" : "DOES NOT HOLD");
  std::printf("  repaint after the fill    median %s, %d rows painted\n",
              Millis(Summarize(repaint).median).c_str(), first.drawsRepaint);
  std::printf(
      "  scroll top -> end         min %s, median %s, %d rows painted, top index %d "
      "(goal: at once, <= 100 ms): %s\n",
      Millis(scrollStats.min).c_str(), Millis(scrollStats.median).c_str(), first.drawsScroll,
      first.topAfterScroll, scrollStats.median <= 0.1 ? "holds" : "DOES NOT HOLD");
  std::printf("  scroll end -> top         median %s\n", Millis(Summarize(top).median).c_str());
  std::printf("\nMemory of the first run, from %s\n", PrivateBytesSource());
  std::printf("  private bytes before      %s\n", MiB(static_cast<double>(first.before)).c_str());
  std::printf("  private bytes after       %s\n", MiB(static_cast<double>(first.after)).c_str());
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
  std::printf("  growth / text             %.2f x (goal <= 2.00 x): %s", growth / text,
              memoryHolds ? "holds\n" : "DOES NOT HOLD");
  if (!memoryHolds)
    std::printf(" - %s over the allowance of %s\n", MiB(growth - 2 * text).c_str(),
                MiB(2 * text).c_str());
  std::fflush(stdout);

  EmptyList(form);
  return noPaint && memoryHolds && scrollStats.median <= 0.1;
}

// The cost of the Load's feedback alone: the whole Load (ListFolder: list emptied, scan, label,
// beep) of a generated folder with no disk behind it, with the feedback and without, in turns.
bool FeedbackCost(TForm1& form, std::size_t rows, int repeats) {
  PrintHeading("The Load's feedback on a generated folder of " + std::to_string(rows) +
               " files (no disk)");
  std::vector<double> with, without;
  for (int r = 0; r < repeats; ++r) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool feedback = (turn == 0) == (r % 2 == 0);
      EmptyList(form);
      (feedback ? with : without).push_back(LoadGenerated(form, rows, feedback));
    }
  }
  EmptyList(form);
  return PrintTable(
      "Load with the feedback against the same Load without it", "Load without it",
      {{"Load of " + std::to_string(rows) + " generated files", with, without, 1.25}});
}

}  // namespace

bool RowsBenchmarks(TForm1& form, std::size_t rows, const Repeats& repeats) {
  Repeats millionRepeats = repeats;
  millionRepeats.repeats = std::min(repeats.repeats, 3);
  const bool million = MillionRows(form, rows, millionRepeats);
  return FeedbackCost(form, rows, repeats.repeats * 2) && million;
}

}  // namespace bench
