// The Load command: folders of 100,000 and 1,000,000 files from the click to the beep against a
// bare enumeration of the same folder and against the same Load without its feedback (wait
// cursor, liveness, progress, Esc), and a million rows through the program's scan and sink, with
// the paints it causes, the scroll to the end and the memory it takes.
//
//   load_bench.exe [--keep] [--no-big-folder] [--repeats N] [--budget S] [--rows N]
//   --keep      leave the folders of 100,000 and 1,000,000 files in the temp folder for the next
//               run
//   --no-big-folder  no Load of the folder of 1,000,000 files
//   --repeats   runs of each measurement (5; the million rows and the big folder at most 3)
//   --budget    no further run of a measurement once its runs took S seconds (300)
//   --rows      rows of the synthetic Load (1,000,000)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "child_process.h"
#include "list_fill.h"
#include "load_folder.h"
#include "load_rows.h"

namespace {

// Runs this program again for one part (--part NAME) with the same arguments: each part starts
// with a fresh heap, so what it reports as memory growth is its own. The part's exit status.
int RunPart(const char* part, const bench::BenchProgram& run) {
  std::wstring arguments = L"--part ";
  for (const char* c = part; *c != '\0'; ++c) arguments += static_cast<wchar_t>(*c);
  for (const std::string& argument : run.Arguments())
    arguments += L" " + std::wstring(argument.begin(), argument.end());
  std::fflush(stdout);
  test::ChildOptions options;
  options.output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const test::ChildProcess child(test::ThisProgramWith(arguments), options);
  if (!child.Started()) {
    std::printf("cannot start the part %s\n", part);
    return bench::BenchProgram::kCouldNotRun;
  }
  const DWORD status = child.ExitCode(INFINITE);
  return status <= 1 ? static_cast<int>(status) : bench::BenchProgram::kCouldNotRun;
}

}  // namespace

int main(int argc, char** argv) {
  bench::BenchProgram run("load_bench", argc, argv, 5);
  const std::string part = run.Text("--part");
  if (part.empty()) {
    // One process a part, one after the other (one instance of the program at a time). The
    // worst status wins: a part that could not run outweighs a missed goal.
    int status = RunPart("rows", run);
    status = std::max(status, RunPart("folder", run));
    if (!run.Flag("--no-big-folder")) status = std::max(status, RunPart("big-folder", run));
    if (status > 1) return status;
    return run.Finish(status == 0);
  }

  TForm1* form = run.StartMainWindow();
  if (form == nullptr) return bench::BenchProgram::kCouldNotRun;
  bench::CountPaintedRows(*form);
  const bool keep = run.Flag("--keep");
  bench::Repeats fewer = run.repeats();
  fewer.repeats = std::min(fewer.repeats, 3);
  bool holds = false;
  if (part == "rows")
    holds = bench::RowsBenchmarks(*form, run.Number("--rows", 1000000), run.repeats());
  else if (part == "folder")
    holds = bench::FolderLoad(*form, u"spisator-bench-100k", bench::kFolderFiles, keep,
                              run.repeats(), true);
  else if (part == "big-folder")
    holds =
        bench::FolderLoad(*form, u"spisator-bench-1m", bench::kBigFolderFiles, keep, fewer, false);
  else
    return bench::BenchProgram::kCouldNotRun;
  std::fflush(stdout);
  return holds ? 0 : 1;
}
