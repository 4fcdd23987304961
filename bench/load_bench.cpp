// The Load command, each part in a process of its own: a million generated rows (memory, rows
// painted, the scroll to the end, the window's answers during the Load, the feedback's cost), a
// share whose lookups wait, and folders of 100,000 and 1,000,000 files on disk from the click to
// the beep against the enumeration alone and the bare single-threaded loop (an attribute query per
// file), with each number of lookups in flight.
//
//   load_bench.exe [--keep] [--no-big-folder] [--only PART] [--repeats N] [--budget S]
//                  [--rows N] [--share-files N] [--rows-ahead N] [--lookup-threads N]
//   --keep           leave the folders of 100,000 and 1,000,000 files in the temp folder for the
//                    next run
//   --no-big-folder  no Load of the folder of 1,000,000 files
//   --only PART      run one part: rows, share, folder, big-folder or busy (the window's longest
//                    wait with a normal-priority thread busy on every processor beside the Load);
//                    or queue, which no full run includes: the pipeline alone over generated rows,
//                    its rows waiting in blocks and in a deque, --pairs N Loads of each in turn
//                    (12), --queue-first blocks|deque the one that runs first (blocks), whose
//                    memory is that of a fresh heap
//   --repeats        runs of each measurement (5; the million rows and the big folder at most 3)
//   --budget         no further run of a measurement once its runs took S seconds (300)
//   --rows           rows of the generated Load (1,000,000)
//   --share-files    files of the generated share (3,000)
//   --rows-ahead N, --lookup-threads N   other LoadSettings for the Loads of the generated rows,
//                    to try them (the program's own by default)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench_support.h"
#include "child_process.h"
#include "core/load_pipeline.h"
#include "generated_folder.h"
#include "list_fill.h"
#include "load_folder.h"
#include "load_rows.h"

namespace {

// Runs this program again for one part (--part NAME) with the same arguments: each part starts
// with a fresh heap, so what it reports as memory growth is its own. The part's verdict.
bench::Verdict RunPart(const char* part, const bench::BenchProgram& run) {
  std::wstring arguments = L"--part ";
  for (const char* c = part; *c != '\0'; ++c) arguments += static_cast<wchar_t>(*c);
  for (const std::string& argument : run.Arguments())
    arguments += L" " + std::wstring(argument.begin(), argument.end());
  std::fflush(stdout);
  test::ChildOptions options;
  options.output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const test::ChildProcess child(test::ThisProgramWith(arguments), options);
  if (!child.Started()) {
    std::printf("cannot start the part %s: %s\n", part, child.Why().c_str());
    return bench::Verdict::kCouldNotRun;
  }
  const DWORD status = child.ExitCode(INFINITE);
  std::printf("\nload_bench part %s: %s\n", part,
              status <= 2 ? bench::VerdictText(static_cast<bench::Verdict>(status))
                          : "could not run (it ended abnormally)");
  return status <= 2 ? static_cast<bench::Verdict>(status) : bench::Verdict::kCouldNotRun;
}

// One Load of the pipeline alone: `rows` generated file rows taken as the window takes them, a
// slice at a time when woken, into a sink that only sums them.
struct QueueRun {
  double seconds = 0;
  double peakGrowth = 0;  // private bytes at the most during the Load, over those before it
  std::size_t rows = 0;
  std::size_t units = 0;  // of the lines and labels taken: the same for both designs
};

QueueRun TimeQueue(std::size_t rows, bool deque) {
  class Sum final : public spisator::core::RowSink {
   public:
    void AddRow(std::u16string_view line, std::u16string_view label) override {
      ++rows;
      units += line.size() + label.size();
    }
    std::size_t rows = 0;
    std::size_t units = 0;
  } sum;
  std::mutex mutex;
  std::condition_variable woken;
  bool wake = false;
  spisator::core::ScanOptions options;
  options.listFolders = false;
  options.decimalSeparator = u",";
  spisator::core::LoadSettings settings;
  settings.rowsInADeque = deque;
  const std::size_t before = bench::PrivateBytes();
  std::size_t peak = before;
  const auto start = std::chrono::steady_clock::now();
  spisator::core::LoadPipeline pipeline(u"C:\\generated", options,
                                        std::make_shared<bench::GeneratedFolder>(rows),
                                        std::make_shared<bench::GeneratedSizes>(), settings, [&] {
                                          const std::lock_guard lock(mutex);
                                          wake = true;
                                          woken.notify_one();
                                        });
  std::size_t nextSample = 0;
  while (!pipeline.Ended()) {
    if (pipeline.TakeRows(sum, 8192) > 0) {
      if (sum.rows >= nextSample) {
        peak = std::max(peak, bench::PrivateBytes());
        nextSample = sum.rows + 16384;
      }
      continue;
    }
    std::unique_lock lock(mutex);
    woken.wait_for(lock, std::chrono::seconds(10), [&] { return wake; });
    wake = false;
  }
  QueueRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakGrowth = static_cast<double>(peak - before);
  run.rows = sum.rows;
  run.units = sum.units;
  pipeline.WaitForThreads(std::chrono::seconds(10));
  return run;
}

// The two designs of the pipeline's row queue, a Load of each in turn, the order turned each
// pair: their times' ratio pair by pair, and the memory each Load grew by at the most.
bench::Verdict QueueDesigns(std::size_t rows, std::size_t pairs, bool dequeFirst) {
  bench::PrintHeading("The row queue: blocks against a deque, " + std::to_string(rows) + " rows");
  std::vector<double> ratios;
  std::vector<double> blocks;
  std::vector<double> deques;
  bool same = true;
  for (std::size_t pair = 0; pair < pairs; ++pair) {
    const bool dequeNow = (pair % 2 == 0) == dequeFirst;
    QueueRun runs[2];
    runs[dequeNow ? 1 : 0] = TimeQueue(rows, dequeNow);
    runs[dequeNow ? 0 : 1] = TimeQueue(rows, !dequeNow);
    same = same && runs[0].rows == rows && runs[1].rows == rows && runs[0].units == runs[1].units;
    blocks.push_back(runs[0].seconds);
    deques.push_back(runs[1].seconds);
    ratios.push_back(runs[1].seconds / runs[0].seconds);
    std::printf(
        "pair %2zu (%s first): blocks %s, peak +%s; deque %s, peak +%s; deque / blocks %.3f\n",
        pair + 1, dequeNow ? "deque" : "blocks", bench::Millis(runs[0].seconds).c_str(),
        bench::MiB(runs[0].peakGrowth).c_str(), bench::Millis(runs[1].seconds).c_str(),
        bench::MiB(runs[1].peakGrowth).c_str(), ratios.back());
  }
  std::sort(ratios.begin(), ratios.end());
  const bench::Stats b = bench::Summarize(blocks);
  const bench::Stats d = bench::Summarize(deques);
  std::printf("blocks median %s (min %s), deque median %s (min %s)\n",
              bench::Millis(b.median).c_str(), bench::Millis(b.min).c_str(),
              bench::Millis(d.median).c_str(), bench::Millis(d.min).c_str());
  std::printf(
      "deque / blocks by pair: median %.3f, min %.3f, max %.3f; every row and label alike: %s\n",
      bench::Summarize(ratios).median, ratios.front(), ratios.back(), same ? "yes" : "NO");
  return same ? bench::Verdict::kHolds : bench::Verdict::kDoesNotHold;
}

}  // namespace

int main(int argc, char** argv) {
  bench::BenchProgram run("load_bench", argc, argv, 5);
  const std::string part = run.Text("--part");
  if (part.empty()) {
    // One process a part, one after the other (one instance of the program at a time). The
    // worst verdict wins: a part that could not run outweighs a missed goal.
    const std::string only = run.Text("--only");
    if (only == "queue") return run.Finish(RunPart("queue", run));
    bench::Verdict verdict = bench::Verdict::kHolds;
    for (const char* name : {"rows", "share", "folder", "big-folder", "busy"}) {
      if (!only.empty() && only != name) continue;
      if (only.empty() && run.Flag("--no-big-folder") && std::string(name) == "big-folder")
        continue;
      verdict = bench::Worst(verdict, RunPart(name, run));
    }
    return run.Finish(verdict);
  }

  if (part == "queue")
    return run.Finish(QueueDesigns(run.Number("--rows", 1000000), run.Number("--pairs", 12),
                                   run.Text("--queue-first") == "deque"));
  TForm1* form = run.StartMainWindow();
  if (form == nullptr) return bench::BenchProgram::kCouldNotRun;
  bench::CountPaintedRows(*form);
  const bool keep = run.Flag("--keep");
  bench::Repeats fewer = run.repeats();
  fewer.repeats = std::min(fewer.repeats, 3);
  bench::Verdict verdict = bench::Verdict::kCouldNotRun;
  if (part == "rows") {
    spisator::core::LoadSettings settings;
    settings.rowsAhead = run.Number("--rows-ahead", settings.rowsAhead);
    settings.lookupThreads =
        static_cast<unsigned>(run.Number("--lookup-threads", settings.lookupThreads));
    verdict = bench::RowsBenchmarks(*form, run.Number("--rows", 1000000), run.repeats(), settings);
  } else if (part == "busy") {
    verdict = bench::BusyMachine(*form, run.Number("--rows", 1000000), fewer);
  } else if (part == "share") {
    verdict = bench::ShareBenchmark(*form, run.Number("--share-files", 3000), fewer);
  } else if (part == "folder") {
    bench::FolderParts parts;
    parts.lookupThreads = true;
    parts.again = true;
    parts.costs = true;
    verdict = bench::FolderLoad(*form, u"spisator-bench-100k", bench::kFolderFiles, keep,
                                run.repeats(), parts);
  } else if (part == "big-folder") {
    bench::FolderParts parts;
    parts.watch = true;
    verdict =
        bench::FolderLoad(*form, u"spisator-bench-1m", bench::kBigFolderFiles, keep, fewer, parts);
  }
  std::fflush(stdout);
  return static_cast<int>(verdict);
}
