// A Load of a share whose every lookup waits on a round trip (the stand-in that
// scripts/fuse-share.sh mounts with FUSE and maps as the network drive N:, 500 files, 20 ms a
// lookup after the listing) against the same listing with one lookup at a time. The Load keeps
// the share's number of lookups in flight, so it is to take at most a quarter of that time.
//
//   share_bench.exe [--repeats N] [--budget S]
//   --repeats   runs of each measurement (3)
//   --budget    no further run of a measurement once its runs took S seconds (300)
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app_harness.h"
#include "bench_support.h"
#include "clock.h"
#include "host.h"
#include "share.h"
#include "ui/text_convert.h"

namespace {

using test::Now;

// The folder listed as the Load lists it, then each file's attributes asked one after another;
// seconds, or a negative number when a call failed.
double OneLookupAtATime(int& files) {
  const double start = Now();
  const std::wstring folder(test::kSlowShareFolder);
  WIN32_FIND_DATAW data{};
  HANDLE find = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return -1;
  std::vector<std::wstring> names;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(data.cFileName);
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  // On a thread of their own, as the Load's lookups are: the share answers the listing's own
  // thread at once.
  bool failed = false;
  std::thread lookups([&] {
    for (const std::wstring& name : names) {
      WIN32_FILE_ATTRIBUTE_DATA attributes{};
      if (!::GetFileAttributesExW((folder + L"\\" + name).c_str(), GetFileExInfoStandard,
                                  &attributes))
        failed = true;
    }
  });
  lookups.join();
  if (failed) return -1;
  files = static_cast<int>(names.size());
  return Now() - start;
}

}  // namespace

int main(int argc, char** argv) {
  bench::BenchProgram run("share_bench", argc, argv, 3);
  if (!test::ShareMounted()) {
    std::printf(
        "share_bench: no share is mapped as N: (scripts/fuse-share.sh; it needs /dev/fuse)\n");
    return run.Finish(bench::Verdict::kCouldNotRun);
  }
  // The program takes the share's number of lookups only for a drive the system calls remote.
  if (test::DriveTypeOnceItIs(L"N:\\", DRIVE_REMOTE) != DRIVE_REMOTE) {
    std::printf("share_bench: N: is no network drive (HKLM\\Software\\Wine\\Drives)\n");
    return run.Finish(bench::Verdict::kCouldNotRun);
  }
  TForm1* form = run.StartMainWindow();
  if (form == nullptr) return run.Finish(bench::Verdict::kCouldNotRun);
  form->CheckBox1.SetChecked(false);  // files

  bench::ResultRow row{
      "Load of " + std::to_string(test::kSlowShareFiles) + " files, 20 ms a lookup", {}, {}, 0.25};
  bool verified = true;
  test::TellShare(L"delay-20");
  double programSpent = 0;
  double baselineSpent = 0;
  const bench::Repeats& repeats = run.repeats();
  while (repeats.Another(static_cast<int>(row.program.size()), programSpent) ||
         repeats.Another(static_cast<int>(row.baseline.size()), baselineSpent)) {
    if (repeats.Another(static_cast<int>(row.baseline.size()), baselineSpent)) {
      int files = 0;
      const double seconds = OneLookupAtATime(files);
      if (seconds < 0 || files != test::kSlowShareFiles) {
        std::printf("the baseline could not list the share (%d files)\n", files);
        verified = false;
        break;
      }
      row.baseline.push_back(seconds);
      baselineSpent += seconds;
    }
    if (repeats.Another(static_cast<int>(row.program.size()), programSpent)) {
      const double start = Now();
      form->ListFolder(ui::FromWide(test::kSlowShareFolder));
      const bool ended = test::WaitForLoad(*form, 120000);
      const double seconds = Now() - start;
      if (!ended || form->ListBox1.Items.Count() != test::kSlowShareFiles) {
        std::printf("the Load did not list the share's %d files (%d rows)\n", test::kSlowShareFiles,
                    form->ListBox1.Items.Count());
        verified = false;
        break;
      }
      row.program.push_back(seconds);
      programSpent += seconds;
    }
  }
  const bench::Verdict table =
      bench::PrintTable("A share's Load against one lookup at a time (goal: at most 0.25)",
                        "one lookup at a time", {row});
  return run.Finish(
      bench::Worst(table, verified ? bench::Verdict::kHolds : bench::Verdict::kCouldNotRun));
}
