/*
 * Runs one Load of the main window under measurement, then judges what it listed and how much it
 * painted. TimeLoad reads the counters around the Load and returns a TimedLoad. The two checks
 * compare that result and the rows still in the form with what was to be listed, so they must run
 * before the next Load; they return an empty string or the first thing wrong. PaintsOf sets the
 * painted rows against an allowance. Beeps, message boxes and paints are counted in shared state,
 * so Loads are measured one at a time.
 */
#include "timed_load.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app_harness.h"
#include "clock.h"
#include "core/size_label.h"
#include "folder_maker.h"
#include "generated_folder.h"
#include "listing/file_system.h"
#include "ui/handle.h"

namespace bench {

namespace {

// A FILETIME counts units of 100 ns in two 32-bit halves, so 10,000,000 units are one second. The
// high half is widened before the shift, which would otherwise lose it.
double Seconds(const FILETIME& time) {
  return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                             time.dwLowDateTime) *
         1e-7;
}

}  // namespace

// Covers the calling thread only, so TimeLoad has to run on the window's thread for windowCpu to
// be the window's.
double ThreadCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  return Seconds(kernel) + Seconds(user);
}

// Adds up all threads of the process, so over a Load it can exceed the time that passed on the
// clock.
double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  return Seconds(kernel) + Seconds(user);
}

int ProcessThreads() {
  // A snapshot reports failure as INVALID_HANDLE_VALUE, as CreateFileW does.
  const ui::UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  // A negative number, since 0 would satisfy WaitForThreads although nothing was counted.
  if (!snapshot) return -1;
  THREADENTRY32 entry{};
  // Thread32First fails unless the size is filled in beforehand.
  entry.dwSize = sizeof entry;
  int count = 0;
  // A thread snapshot covers the whole system whatever process id it is given, so the owner is
  // compared for each entry.
  const DWORD self = ::GetCurrentProcessId();
  for (BOOL more = ::Thread32First(snapshot.get(), &entry); more;
       more = ::Thread32Next(snapshot.get(), &entry))
    if (entry.th32OwnerProcessID == self) ++count;
  return count;
}

// Counts at least once, even with ms at 0, and treats a failed snapshot as "not yet". It sleeps
// without handling messages, so the window stands still meanwhile.
bool WaitForThreads(int count, DWORD ms) {
  const ULONGLONG until = ::GetTickCount64() + ms;
  for (;;) {
    const int now = ProcessThreads();
    if (now >= 0 && now <= count) return true;
    if (::GetTickCount64() >= until) return false;
    ::Sleep(20);
  }
}

TimedLoad TimeLoad(TForm1& form, const std::function<void()>& start, DWORD limitMs) {
  TimedLoad load;
  const double threadBefore = ThreadCpuSeconds();
  const double processBefore = ProcessCpuSeconds();
  const int beepsBefore = test::Beeps();
  const std::size_t boxesBefore = test::MessageBoxes().shown.size();
  // Zero stands for "no beep yet"; a beep left from an earlier Load would otherwise pass for the
  // end of this one.
  test::LastBeepTicks() = 0;
  ResetPaints();
  load.startedAt = test::Ticks();
  start();
  load.startReturned = test::Ticks();
  load.ended = test::WaitForLoad(form, limitMs);
  load.windowCpu = ThreadCpuSeconds() - threadBefore;
  load.processCpu = ProcessCpuSeconds() - processBefore;
  load.paints = PaintedRows();
  const long long beepAt = test::LastBeepTicks();
  // The Load's time runs to its beep and not to the return of WaitForLoad, so any delay in
  // noticing the end is left out.
  if (beepAt != 0) load.seconds = test::TicksToSeconds(beepAt - load.startedAt);
  load.beeps = test::Beeps() - beepsBefore;
  load.boxes = test::MessageBoxes().shown.size() - boxesBefore;
  load.rows = form.ListBox1.Items.Count();
  load.labels = form.SizeLabels->Count();
  return load;
}

TimedLoad ClickLoad(TForm1& form) {
  return TimeLoad(form, [&form] { form.Button1.Click(); });
}

namespace {

// The format may hold at most two conversions, both %lld; a single one ignores b. Text beyond 159
// characters is cut.
std::string Said(const char* format, long long a, long long b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// What every Load must have done, whatever it listed.
std::string CheckEnd(const TimedLoad& load, int expected) {
  // Asked first, because the counts below mean little for a Load still running.
  if (!load.ended) return "the Load did not end";
  if (load.beeps != 1) return Said("%lld beeps instead of one", load.beeps);
  if (load.boxes != 0) return Said("%lld message boxes", static_cast<long long>(load.boxes));
  if (load.rows != expected) return Said("%lld rows instead of %lld", load.rows, expected);
  if (load.labels != load.rows) return Said("%lld labels for %lld rows", load.labels, load.rows);
  return {};
}

// The number in "file_NNNNNN.txt" (six digits or more); 0 for any other text.
int FileNumber(std::u16string_view row) {
  // "file_" and ".txt" take 9 characters, so 15 to 17 leave 6 to 8 digits, and the largest number,
  // 99,999,999, fits an int.
  if (row.size() < 15 || row.size() > 17 || !row.starts_with(u"file_") || !row.ends_with(u".txt"))
    return 0;
  int number = 0;
  for (std::size_t i = 5; i < row.size() - 4; ++i) {
    if (row[i] < u'0' || row[i] > u'9') return 0;
    number = number * 10 + (row[i] - u'0');
  }
  return number;
}

}  // namespace

// Order matters here: row i must be the i-th generated name. CheckEnd goes first, so rows and
// labels are known to number count before they are read.
std::string CheckGenerated(TForm1& form, const TimedLoad& load, std::size_t count) {
  std::string wrong = CheckEnd(load, static_cast<int>(count));
  if (!wrong.empty()) return wrong;
  const std::u16string separator = UserDecimalSeparator();
  std::u16string buffer;
  std::u16string labelBuffer;
  for (std::size_t i = 0; i < count; ++i) {
    const int row = static_cast<int>(i);
    if (form.ListBox1.Items.Read(row, buffer) != GeneratedName(i))
      return Said("row %lld is not the file of that place", row);
    if (form.SizeLabels->Read(row, labelBuffer) !=
        spisator::core::FormatSizeLabel(GeneratedSize(i), separator))
      return Said("label %lld is not that file's", row);
  }
  return {};
}

// Accepts the files in any order. With exactly `files` rows, each number within 1 to `files` and
// none seen twice, no file can be absent.
std::string CheckFolder(TForm1& form, const TimedLoad& load, int files) {
  std::string wrong = CheckEnd(load, files);
  if (!wrong.empty()) return wrong;
  const std::u16string separator = UserDecimalSeparator();
  // One more than the files, as the numbers start at 1; index 0 stays unused.
  std::vector<bool> seen(static_cast<std::size_t>(files) + 1);
  std::u16string buffer;
  std::u16string labelBuffer;
  for (int row = 0; row < files; ++row) {
    const std::u16string_view text = form.ListBox1.Items.Read(row, buffer);
    const int number = FileNumber(text);
    // Building the name again from the number rejects a different spelling of it, such as one with
    // extra leading zeros.
    if (number < 1 || number > files || FileName(number) != text)
      return Said("row %lld is no file of the folder", row);
    if (seen[static_cast<std::size_t>(number)]) return Said("file %lld listed twice", number);
    seen[static_cast<std::size_t>(number)] = true;
    if (form.SizeLabels->Read(row, labelBuffer) !=
        spisator::core::FormatSizeLabel(FileSize(number), separator))
      return Said("label %lld is not the size of its file", row);
  }
  return {};
}

PaintFigures PaintsOf(const TimedLoad& load, int visibleRows) {
  PaintFigures figures;
  figures.painted = load.paints.rows;
  figures.again = load.paints.again;
  figures.listedAtFirst = load.paints.listedAtFirst;
  // However short the Load, the first screen is painted as its rows come, and once more may be
  // repainted whole: a row whose first paint came before the scroll bar narrowed the list, a
  // window that moved off it. Painting every batch again takes a screen a slice (a Load of
  // 100,000 files has dozens of slices), which no allowance lets through.
  const double screens = std::max(kLeastScreens, kScreensPerSecond * load.seconds);
  // Rounded up to whole rows: 2.5 screens of 15 rows allow 38.
  figures.allowed = static_cast<int>(std::ceil(screens * visibleRows));
  if (load.seconds > 0)
    figures.screensPerSecond = static_cast<double>(load.paints.rows) / visibleRows / load.seconds;
  return figures;
}

}  // namespace bench
