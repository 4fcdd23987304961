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
//                    wait with a normal-priority thread busy on every processor beside the Load)
//   --repeats        runs of each measurement (5; the million rows and the big folder at most 3)
//   --budget         no further run of a measurement once its runs took S seconds (300)
//   --watch-priority normal   the busy part's watching thread at normal priority, for comparison
//                    (time-critical by default: see gui_watch.h)
//   --rows           rows of the generated Load (1,000,000)
//   --share-files    files of the generated share (3,000)
//   --rows-ahead N, --lookup-threads N   other LoadSettings for the Loads of the generated rows,
//                    to try them (the program's own by default)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "child_process.h"
#include "gui_watch.h"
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

}  // namespace

int main(int argc, char** argv) {
  bench::BenchProgram run("load_bench", argc, argv, 5);
  const std::string part = run.Text("--part");
  if (part.empty()) {
    // One process a part, one after the other (one instance of the program at a time). The
    // worst verdict wins: a part that could not run outweighs a missed goal.
    const std::string only = run.Text("--only");
    bench::Verdict verdict = bench::Verdict::kHolds;
    for (const char* name : {"rows", "share", "folder", "big-folder", "busy"}) {
      if (!only.empty() && only != name) continue;
      if (only.empty() && run.Flag("--no-big-folder") && std::string(name) == "big-folder")
        continue;
      verdict = bench::Worst(verdict, RunPart(name, run));
    }
    return run.Finish(verdict);
  }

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
    const int watchPriority = run.Text("--watch-priority") == "normal"
                                  ? THREAD_PRIORITY_NORMAL
                                  : bench::GuiWatch::kWatchPriority;
    verdict = bench::BusyMachine(*form, run.Number("--rows", 1000000), fewer, watchPriority);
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
