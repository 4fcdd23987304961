// "Do schowka" and "Jako linię" on a million rows against the same text built from rows held in
// memory and put on the clipboard once; every result is read back from the clipboard and checked.
//
//   clipboard_bench.exe [--repeats N] [--budget S] [--rows N]
//   --repeats   runs of each measurement (5)
//   --budget    no further run of a measurement once its runs took S seconds (300)
//   --rows      rows in the list (1,000,000)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app_harness.h"
#include "bench_support.h"
#include "clipboard.h"
#include "clock.h"
#include "generated_folder.h"
#include "timed_load.h"
#include "core/join.h"

namespace {

using bench::Millis;
using test::Now;

// --- the baseline -------------------------------------------------------------------------------

std::u16string BuildText(const std::vector<std::u16string>& rows, std::u16string_view between,
                         std::u16string_view after) {
  std::size_t total = 0;
  for (const std::u16string& row : rows) total += row.size() + between.size() + after.size();
  std::u16string text;
  text.reserve(total);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i != 0) text += between;
    text += rows[i];
    text += after;
  }
  return text;
}

double Baseline(const std::vector<std::u16string>& rows, std::u16string_view between,
                std::u16string_view after, HWND owner) {
  const double start = Now();
  const std::u16string text = BuildText(rows, between, after);
  // A baseline that did not put its text on the clipboard has no time to compare with.
  if (!test::PutOnClipboard(text, owner)) {
    std::printf("baseline: the clipboard refused the text\n");
    return 0;
  }
  return Now() - start;
}

// --- checking the clipboard ---------------------------------------------------------------------

// The whole text, read back as another program reads it.
bool ClipboardHolds(const std::u16string& expected) {
  const test::ClipboardText got = test::ReadClipboard();
  return got.present && got.text == expected;
}

// Replaces what the clipboard holds with a text no export gives; false when it could not.
bool PlaceSentinel(HWND owner) {
  const std::u16string sentinel = u"(nothing exported yet)";
  return test::PutOnClipboard(sentinel, owner) && ClipboardHolds(sentinel);
}

// Lets the system's clipboard machinery (in Wine, the X selection owner) settle between runs.
void Settle() {
  test::Pump();
  ::Sleep(300);
  test::Pump();
}

}  // namespace

int main(int argc, char** argv) {
  bench::BenchProgram run("clipboard_bench", argc, argv, 5);
  const std::size_t count = run.Number("--rows", 1000000);
  const bench::Repeats& repeats = run.repeats();
  TForm1* form = run.StartMainWindow();
  if (form == nullptr) return bench::BenchProgram::kCouldNotRun;

  bench::PrintHeading("\"Do schowka\" and \"Jako linię\" on " + std::to_string(count) + " rows");
  bench::UsePlainRows(*form);
  const bench::TimedLoad fill = bench::TimeLoad(*form, [&] {
    form->ListFolder(u"C:\\generated", std::make_shared<bench::GeneratedFolder>(count),
                     std::make_shared<bench::GeneratedSizes>());
  });
  const std::string wrong = bench::CheckGenerated(*form, fill, count);
  if (!wrong.empty()) {
    std::printf("The Load of the rows to copy went wrong: %s\n", wrong.c_str());
    return run.Finish(bench::Verdict::kCouldNotRun);
  }
  std::vector<std::u16string> rows;
  rows.reserve(count);
  std::u16string rowBuffer;
  std::size_t rowUnits = 0;
  for (int i = 0; i < fill.rows; ++i) {
    rows.emplace_back(form->ListBox1.Items.Read(i, rowBuffer));
    rowUnits += rows.back().size();
  }
  std::printf(
      "List filled by the program's Load of a generated folder: %d rows in %s, %.1f code "
      "units a row\n",
      fill.rows, Millis(fill.seconds).c_str(),
      static_cast<double>(rowUnits) / static_cast<double>(rows.size()));

  const std::u16string separator = u", ";
  form->Edit1.SetCaption(separator);
  const std::u16string lines = BuildText(rows, {}, u"\r\n");
  const std::u16string joined = BuildText(rows, separator, {});
  std::printf("Texts: as lines %s, as one line %s\n",
              bench::MiB(static_cast<double>(lines.size() * 2)).c_str(),
              bench::MiB(static_cast<double>(joined.size() * 2)).c_str());
  const HWND owner = form->Handle();

  std::vector<double> linesProgram, linesBase, joinedProgram, joinedBase;
  bool verified = true;
  int beeps = 0;
  double linesSpent = 0;
  double joinedSpent = 0;
  while (true) {
    const bool lineRun = repeats.Another(static_cast<int>(linesProgram.size()), linesSpent);
    const bool joinedRun = repeats.Another(static_cast<int>(joinedProgram.size()), joinedSpent);
    if (!lineRun && !joinedRun) break;
    if (lineRun) {
      Settle();
      linesBase.push_back(Baseline(rows, {}, u"\r\n", owner));
      verified = ClipboardHolds(lines) && verified;
      // A copy that placed nothing would leave the baseline's equal text behind.
      verified = PlaceSentinel(owner) && verified;
      Settle();
      const int before = test::Beeps();
      const double start = Now();
      form->Button2.Click();
      linesProgram.push_back(Now() - start);
      linesSpent += linesProgram.back();
      beeps += test::Beeps() - before;
      verified = ClipboardHolds(lines) && verified;
    }
    if (joinedRun) {
      Settle();
      joinedBase.push_back(Baseline(rows, separator, {}, owner));
      verified = ClipboardHolds(joined) && verified;
      // A copy that placed nothing would leave the baseline's equal text behind.
      verified = PlaceSentinel(owner) && verified;
      Settle();
      const int before = test::Beeps();
      const double start = Now();
      form->Button3.Click();
      joinedProgram.push_back(Now() - start);
      joinedSpent += joinedProgram.back();
      beeps += test::Beeps() - before;
      verified = ClipboardHolds(joined) && verified;
    }
  }

  const bench::Verdict table = bench::PrintTable(
      "Clipboard export of " + std::to_string(count) + " rows, click to return",
      "the same text from a std::vector of the rows, GlobalAlloc, one Open/Empty/Set/Close",
      {{"Do schowka (Button2)", linesProgram, linesBase, 1.5},
       {"Jako linię (Button3, \", \")", joinedProgram, joinedBase, 1.5}});
  std::printf("Clipboard read back whole after every run: %s\n",
              verified ? "matches" : "DOES NOT MATCH");
  // Each export beeps once and shows no box; one that fails or does nothing is no figure.
  const std::size_t exports = linesProgram.size() + joinedProgram.size();
  const std::size_t boxes = test::MessageBoxes().shown.size();
  std::printf("Beeps: %d of %zu; message boxes: %zu\n", beeps, exports, boxes);
  verified = verified && beeps == static_cast<int>(exports) && boxes == 0;

  // Where the time of the program's export goes: each part alone, over the first rows (all of
  // them would take as long as the export), per row and projected to every row.
  const int n = std::min(form->ListBox1.Items.Count(), 20000);
  const double all = static_cast<double>(form->ListBox1.Items.Count());
  std::printf(
      "\nParts of the export, each alone over the first %d rows (median of 3), per row "
      "and for all %.0f rows\n",
      n, all);
  const auto median3 = [](auto&& work) {
    std::vector<double> t;
    for (int i = 0; i < 3; ++i) {
      const double start = Now();
      work();
      t.push_back(Now() - start);
    }
    return bench::Summarize(t).median;
  };
  std::u16string buffer;
  std::size_t sink = 0;
  const std::vector<std::u16string> firstRows(rows.begin(), rows.begin() + n);
  const auto report = [&](const char* name, double seconds) {
    std::printf("  %-60s %9.2f us/row %10s\n", name, seconds / n * 1e6,
                Millis(seconds / n * all).c_str());
  };
  report("ListBox1.Items.Read", median3([&] {
           for (int i = 0; i < n; ++i) sink += form->ListBox1.Items.Read(i, buffer).size();
         }));
  report("SendMessageW(LB_GETTEXTLEN) to ListBox1", median3([&] {
           for (int i = 0; i < n; ++i)
             sink += static_cast<std::size_t>(
                 ::SendMessageW(form->ListBox1.Handle(), LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
         }));
  report("core JoinRowsAsLines over ListBox1.Items.Read", median3([&] {
           sink += spisator::core::JoinRowsAsLines(static_cast<std::size_t>(n), [&](std::size_t i) {
                     return form->ListBox1.Items.Read(static_cast<int>(i), buffer);
                   }).size();
         }));
  report("core JoinRowsAsLines over rows in memory", median3([&] {
           sink += spisator::core::JoinRowsAsLines(firstRows.size(), [&](std::size_t i) {
                     return std::u16string_view(firstRows[i]);
                   }).size();
         }));
  report("plain loop with reserve over rows in memory",
         median3([&] { sink += BuildText(firstRows, {}, u"\r\n").size(); }));
  std::vector<double> setTimes;
  for (int i = 0; i < 3; ++i) {
    Settle();
    const double start = Now();
    form->ClipboardObj->SetTextBuf(lines.c_str());
    setTimes.push_back(Now() - start);
  }
  std::printf("  %-60s %24s\n", "ClipboardObj->SetTextBuf of the whole finished text",
              Millis(bench::Summarize(setTimes).median).c_str());
  std::printf("  %-60s %24s\n", "ClipboardObj->Clear()",
              Millis(median3([&] { form->ClipboardObj->Clear(); })).c_str());
  std::printf("  (checksum %zu)\n", sink % 10);

  return run.Finish(bench::Worst(table, bench::Holds(verified)));
}
