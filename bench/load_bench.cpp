// The Load command: folders of 100,000 and 1,000,000 files from the click to the beep against a
// bare enumeration of the same folder and against the same Load without its feedback (wait
// cursor, liveness, progress, Esc), and a million rows through the program's scan and sink, with
// the paints it causes, the scroll to the end and the memory it takes.
//
//   load_bench.exe [--keep] [--no-big-folder] [--repeats N] [--budget S] [--rows N]
//   --keep      leave the folders of 100,000 and 1,000,000 files in the temp folder for the next
//   run
//   --no-big-folder  no Load of the folder of 1,000,000 files
//   --repeats   runs of each measurement (5; the million rows at most 3)
//   --budget    no further run of a measurement once its runs took S seconds (300)
//   --rows      rows of the synthetic Load (1,000,000)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "host.h"
#include "core/size_label.h"

namespace {

using bench::MiB;
using bench::Millis;
using bench::Now;
using bench::W;

constexpr int kFolderFiles = 100000;
constexpr int kBigFolderFiles = 1000000;

// --- the folder of 100,000 files ----------------------------------------------------------------

std::u16string TempRoot() {
  wchar_t base[MAX_PATH];
  ::GetTempPathW(MAX_PATH, base);
  std::u16string root(reinterpret_cast<const char16_t*>(base));
  if (!root.empty() && root.back() == u'\\') root.pop_back();
  return root;
}

std::u16string FileName(int number) {
  char text[32];
  std::snprintf(text, sizeof text, "file_%06d.txt", number);
  return std::u16string(text, text + std::strlen(text));
}

// Zero or a few thousand bytes, by the number modulo 20: the labels are N\A, (B) and (KB).
std::uint64_t FileSize(int number) {
  return number % 4 == 0 ? 0 : static_cast<std::uint64_t>(number % 20) * 251 + 1;
}

// Under Wine, creating a file in a folder costs a scan of the folder (the name's case is looked up
// among the names there), so 100,000 files take a quarter of an hour; the host makes them in
// seconds. Wine starts host programs as it starts its own.
using test::UnixPath;

bool WriteText(const std::u16string& path, const std::string& text) {
  HANDLE file = ::CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(file);
  return written == text.size();
}

bool MakeFilesOnHost(const std::u16string& folder, const std::u16string& marker, int files) {
  const std::u16string scriptPath = folder + u".sh";
  std::string script = "set -e\ncd '" + UnixPath(folder) + "'\n";
  for (int k = 1; k <= 20; ++k) {
    script += "seq -f 'file_%06.0f.txt' " + std::to_string(k) + " 20 " + std::to_string(files) +
              " | xargs truncate -s " + std::to_string(FileSize(k)) + "\n";
  }
  script += ": > '" + UnixPath(marker) + "'\n";
  if (!WriteText(scriptPath, script)) return false;

  if (!test::RunHost(L"Z:\\bin\\sh", "sh \"" + UnixPath(scriptPath) + "\"", 600000)) return false;
  // The marker is the script's last step; wait for it also where the handle ends early.
  for (int i = 0; i < 6000 && ::GetFileAttributesW(W(marker)) == INVALID_FILE_ATTRIBUTES; ++i)
    ::Sleep(100);
  ::DeleteFileW(W(scriptPath));
  return ::GetFileAttributesW(W(marker)) != INVALID_FILE_ATTRIBUTES;
}

// Makes the folder once; a folder left by an earlier run with --keep is used as it is.
bool MakeFolder(const std::u16string& folder, const std::u16string& marker, int files) {
  if (::GetFileAttributesW(W(marker)) != INVALID_FILE_ATTRIBUTES) {
    std::printf("Folder of %d files: %s (kept from an earlier run)\n", files,
                bench::Narrow(folder).c_str());
    return true;
  }
  ::CreateDirectoryW(W(folder), nullptr);
  const double start = Now();
  if (test::RunningUnderWine()) {
    if (!MakeFilesOnHost(folder, marker, files)) {
      std::printf("the host could not make the files in %s\n", bench::Narrow(folder).c_str());
      return false;
    }
    std::printf("Folder of %d files: %s (made by the host in %s)\n", files,
                bench::Narrow(folder).c_str(), Millis(Now() - start).c_str());
    return true;
  }
  std::u16string path;
  for (int i = 1; i <= files; ++i) {
    path = folder + u"\\" + FileName(i);
    HANDLE file = ::CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      std::printf("cannot create %s\n", bench::Narrow(path).c_str());
      return false;
    }
    if (const std::uint64_t size = FileSize(i)) {
      LARGE_INTEGER end;
      end.QuadPart = static_cast<LONGLONG>(size);
      ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
      ::SetEndOfFile(file);
    }
    ::CloseHandle(file);
  }
  HANDLE done = ::CreateFileW(W(marker), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (done != INVALID_HANDLE_VALUE) ::CloseHandle(done);
  std::printf("Folder of %d files: %s (created in %s)\n", files, bench::Narrow(folder).c_str(),
              Millis(Now() - start).c_str());
  return true;
}

void RemoveFolder(const std::u16string& folder, const std::u16string& marker) {
  const double start = Now();
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW(W(folder + u"\\*"), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      ::DeleteFileW(W(folder + u"\\" + reinterpret_cast<const char16_t*>(data.cFileName)));
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(W(folder));
  ::DeleteFileW(W(marker));
  std::printf("Folder removed in %s (--keep leaves it for the next run)\n",
              Millis(Now() - start).c_str());
}

// The bare loop: the same enumeration call as the program and one attribute query per file.
struct BareResult {
  double seconds = 0;
  int files = 0;
  std::uint64_t bytes = 0;
};

BareResult BareEnumeration(const std::u16string& folder) {
  BareResult result;
  const double start = Now();
  const std::u16string pattern = folder + u"\\*.*";
  std::u16string path = folder + u"\\";
  const std::size_t folderLength = path.size();
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileExW(W(pattern), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      path.resize(folderLength);
      path += reinterpret_cast<const char16_t*>(data.cFileName);
      WIN32_FILE_ATTRIBUTE_DATA attributes;
      if (::GetFileAttributesExW(W(path), GetFileExInfoStandard, &attributes)) {
        result.bytes +=
            (static_cast<std::uint64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
      }
      ++result.files;
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  result.seconds = Now() - start;
  return result;
}

// --- counting paints ----------------------------------------------------------------------------

int& Draws() {
  static int draws = 0;
  return draws;
}

void CountDraws(TForm1& form) {
  ui::TDrawItemEvent original = form.ListBox1.OnDrawItem;
  form.ListBox1.OnDrawItem = [original](ui::TWinControl* control, int index, const ui::TRect& rect,
                                        unsigned state) {
    ++Draws();
    original(control, index, rect, state);
  };
}

// --- a million rows -----------------------------------------------------------------------------

struct MillionRun {
  bench::FillResult fill;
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

// The list box alone: the same lines added to a hidden list box of the same kind, redraw off,
// its storage reserved in the program's doubling steps. (One LB_INITSTORAGE for every row is no
// better than none under Wine: a million rows take 18 s either way, against under 1 s in steps.)
struct BareListRun {
  double seconds = 0;
  std::size_t growth = 0;
};

BareListRun BareListBox(const std::vector<std::u16string>& lines) {
  BareListRun run;
  HWND list = ::CreateWindowExW(
      0, L"LISTBOX", L"",
      WS_POPUP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL, 0, 0, 600,
      400, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  const std::size_t before = bench::PrivateBytes();
  const double start = Now();
  ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  std::size_t reserved = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == reserved) {
      const std::size_t more = std::max<std::size_t>(i, 1024);
      ::SendMessageW(list, LB_INITSTORAGE, more, static_cast<LPARAM>(more * 64));
      reserved += more;
    }
    ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(lines[i])));
  }
  run.seconds = Now() - start;
  run.growth = bench::PrivateBytes() - before;
  ::DestroyWindow(list);
  return run;
}

MillionRun FillMillion(TForm1& form, std::size_t rows) {
  MillionRun run;
  form.ListBox1.Items.Clear();
  // A new list rather than Clear, which keeps its buffers: the growth then includes the labels.
  form.SizeLabels = std::make_unique<ui::TStringList>();
  bench::Pump();
  ::Sleep(100);
  bench::Pump();

  HWND list = form.ListBox1.Handle();
  Draws() = 0;
  run.before = bench::PrivateBytes();
  run.fill = bench::FillLikeLoad(form, rows);
  run.after = bench::PrivateBytes();
  run.drawsDuringFill = Draws();
  run.labelBytes = form.SizeLabels->MemoryBytes();
  for (int i = 0; i < form.SizeLabels->Count(); ++i)
    run.labelText += form.SizeLabels->View(i).size() * sizeof(char16_t);

  // EndUpdate has invalidated the list; this is the paint the next turn of the loop makes.
  Draws() = 0;
  double start = Now();
  ::UpdateWindow(list);
  run.repaint = Now() - start;
  run.drawsRepaint = Draws();

  const int count = form.ListBox1.Items.Count();
  Draws() = 0;
  start = Now();
  ::SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(count - 1), 0);
  ::UpdateWindow(list);
  run.scrollToEnd = Now() - start;
  run.drawsScroll = Draws();
  run.topAfterScroll = static_cast<int>(::SendMessageW(list, LB_GETTOPINDEX, 0, 0));

  start = Now();
  ::SendMessageW(list, LB_SETTOPINDEX, 0, 0);
  ::UpdateWindow(list);
  run.scrollToTop = Now() - start;
  bench::Pump();
  return run;
}

bool MillionRows(TForm1& form, std::size_t rows, const bench::Repeats& repeats) {
  bench::PrintHeading("Load of " + std::to_string(rows) +
                      " rows: the core's scan over a generated folder, the program's sink");
  std::printf(
      "Names of 21-26 code units, sizes of every class; list filled between BeginUpdate and "
      "EndUpdate,\nreserved in doubling steps as the program does; then UpdateWindow (the repaint "
      "after the fill),\nLB_SETTOPINDEX to the last row + UpdateWindow, and back to the top.\n");
  form.CheckBox1.SetChecked(false);

  std::vector<std::u16string> lines;
  lines.reserve(rows);
  for (std::size_t i = 0; i < rows; ++i) lines.push_back(bench::GeneratedName(i));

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
  const bench::Stats fillStats = bench::Summarize(fill);
  const bench::Stats scrollStats = bench::Summarize(scroll);

  // Memory from the first run: later runs reuse the heap that the run before gave back.
  const MillionRun& first = runs.front();
  const double growth = static_cast<double>(first.after) - static_cast<double>(first.before);
  const double text = static_cast<double>(first.fill.textBytes);
  const double rowText = text - static_cast<double>(first.labelText);
  const double labels = static_cast<double>(first.labelBytes);
  const double listPart = growth - labels;
  const bool memoryHolds = growth <= 2 * text;

  bench::PrintTable(
      "Fill of " + std::to_string(rows) + " rows",
      "LB_ADDSTRING of the same lines to a bare hidden list box, reserved in the same steps",
      {{"fill (scan + sink)", fill, bareFill, 0}});

  std::printf("\nResults for %zu rows\n", rows);
  std::printf("  fill time                 min %s, median %s\n", Millis(fillStats.min).c_str(),
              Millis(fillStats.median).c_str());
  std::printf("  paints during the fill    %d in every run (goal 0): %s\n", first.drawsDuringFill,
              noPaint ? "holds" : "DOES NOT HOLD");
  std::printf("  repaint after the fill    median %s, %d rows painted\n",
              Millis(bench::Summarize(repaint).median).c_str(), first.drawsRepaint);
  std::printf(
      "  scroll top -> end         min %s, median %s, %d rows painted, top index %d "
      "(goal: at once, <= 100 ms): %s\n",
      Millis(scrollStats.min).c_str(), Millis(scrollStats.median).c_str(), first.drawsScroll,
      first.topAfterScroll, scrollStats.median <= 0.1 ? "holds" : "DOES NOT HOLD");
  std::printf("  scroll end -> top         median %s\n",
              Millis(bench::Summarize(top).median).c_str());
  std::printf("\nMemory of the first run, from %s\n", bench::PrivateBytesSource());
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

  form.ListBox1.Items.Clear();
  form.SizeLabels = std::make_unique<ui::TStringList>();
  bench::Pump();
  return noPaint && memoryHolds && scrollStats.median <= 0.1;
}

// --- the folder ---------------------------------------------------------------------------------

struct LoadRun {
  double seconds = 0;
  int rows = 0;
  int beeps = 0;
  int draws = 0;
  double growthPerRow = 0;  // bytes of private memory per row, when the list was empty before
};

LoadRun ClickLoad(TForm1& form, bool feedback) {
  LoadRun run;
  form.LoadFeedback = feedback;
  const int beepsBefore = bench::Beeps().count;
  const bool empty = form.ListBox1.Items.Count() == 0;
  const std::size_t before = bench::PrivateBytes();
  Draws() = 0;
  const double start = Now();
  form.Button1.Click();
  run.seconds = bench::Beeps().at - start;
  const std::size_t after = bench::PrivateBytes();
  run.beeps = bench::Beeps().count - beepsBefore;
  run.draws = Draws();
  run.rows = form.ListBox1.Items.Count();
  if (empty && run.rows > 0)
    run.growthPerRow = (static_cast<double>(after) - static_cast<double>(before)) / run.rows;
  form.LoadFeedback = true;
  bench::Pump();
  return run;
}

// An empty list and a new SizeLabels, so that what a Load takes shows in the private bytes.
void EmptyList(TForm1& form) {
  form.ListBox1.Items.Clear();
  form.SizeLabels = std::make_unique<ui::TStringList>();
  bench::Pump();
}

// The Load with its feedback (wait cursor, liveness, progress, Esc), the same Load with the
// feedback off (as it was before), and the bare loop, in turns: bare, with, without, with the order
// of the two Loads swapped every other run.
bool FolderLoad(TForm1& form, const std::u16string& folderName, int files, bool keep,
                const bench::Repeats& repeats, bool again) {
  const std::string shown = files == kBigFolderFiles ? "1,000,000" : "100,000";
  bench::PrintHeading("Load of a folder of " + shown + " files: click on \"Wczytaj\" to the beep");
  const std::u16string folder = TempRoot() + u"\\" + folderName;
  const std::u16string marker = folder + u".complete";
  if (!MakeFolder(folder, marker, files)) return false;
  bench::FolderChoice() = folder;
  form.CheckBox1.SetChecked(false);

  // Warm the caches of both ways once. The first Load of the folder into an empty list is the
  // one whose memory growth counts: later ones reuse what the heap kept of the ones before.
  BareEnumeration(folder);
  EmptyList(form);
  const LoadRun first = ClickLoad(form, true);

  std::vector<double> with, without, reload, bare;
  bool consistent = true;
  double spent = 0;
  while (repeats.Another(static_cast<int>(with.size()), spent)) {
    const BareResult b = BareEnumeration(folder);
    bare.push_back(b.seconds);
    consistent = consistent && b.files == files;
    spent += b.seconds;

    const bool withFirst = bare.size() % 2 == 1;
    for (int turn = 0; turn < 2; ++turn) {
      const bool feedback = (turn == 0) == withFirst;
      EmptyList(form);
      const LoadRun fresh = ClickLoad(form, feedback);
      (feedback ? with : without).push_back(fresh.seconds);
      spent += fresh.seconds;
      consistent = consistent && fresh.rows == files && fresh.beeps == 1 && fresh.draws == 0;
    }
    std::printf("  run %zu: bare %s, Load %s, Load without the feedback %s\n", bare.size(),
                Millis(bare.back()).c_str(), Millis(with.back()).c_str(),
                Millis(without.back()).c_str());
    std::fflush(stdout);
    if (again) {
      // Load again over the rows of the last Load, as a user clicks twice.
      const LoadRun second = ClickLoad(form, true);
      reload.push_back(second.seconds);
      spent += second.seconds;
      consistent = consistent && second.rows == files && second.beeps == 1 && second.draws == 0;
    }
  }
  std::vector<bench::ResultRow> rows = {
      {"Load, empty list before", with, bare, files == kBigFolderFiles ? 1.15 : 1.3},
      {"Load without the feedback (as before), empty list", without, bare, 0}};
  if (again) rows.push_back({"Load again, " + shown + " rows listed", reload, bare, 0});
  const bool againstBare =
      bench::PrintTable("Load of " + shown + " files, click to beep",
                        "FindFirstFileExW/FindNextFileW + GetFileAttributesExW per file", rows);
  const bool againstBefore = bench::PrintTable(
      "The feedback's cost: Load with it against the same Load without it", "Load without it",
      {{"Load of " + shown + " files, empty list before", with, without, 1.25}});
  std::printf("Private memory per row, first Load of the folder into an empty list: %.0f bytes\n",
              first.growthPerRow);
  std::printf("Every run listed %d rows, beeped once and painted no row before the beep: %s\n",
              files, consistent ? "yes" : "NO");
  if (files != kFolderFiles) {
    EmptyList(form);
    if (!keep) RemoveFolder(folder, marker);
    return againstBare && againstBefore && consistent;
  }

  // Where the Load's time goes, per file: each part alone (median of 3).
  std::vector<std::u16string> paths;
  for (int i = 1; i <= kFolderFiles; ++i) paths.push_back(folder + u"\\" + FileName(i));
  const int sample = 20000;
  const auto perFile = [](int count, auto&& work) {
    std::vector<double> t;
    for (int r = 0; r < 3; ++r) {
      const double start = Now();
      work();
      t.push_back((Now() - start) / count);
    }
    return bench::Summarize(t).median;
  };
  std::uint64_t total = 0;
  const double enumerate = perFile(kFolderFiles, [&] {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileExW(W(folder + u"\\*.*"), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return;
    do total += data.nFileSizeLow;
    while (::FindNextFileW(find, &data));
    ::FindClose(find);
  });
  const double attributes = perFile(kFolderFiles, [&] {
    for (const std::u16string& path : paths) {
      WIN32_FILE_ATTRIBUTE_DATA data;
      if (::GetFileAttributesExW(W(path), GetFileExInfoStandard, &data)) total += data.nFileSizeLow;
    }
  });
  std::vector<std::u16string> longPaths;
  for (const std::u16string& path : paths) longPaths.push_back(u"\\\\?\\" + path);
  const double longAttributes = perFile(kFolderFiles, [&] {
    for (const std::u16string& path : longPaths) {
      WIN32_FILE_ATTRIBUTE_DATA data;
      if (::GetFileAttributesExW(W(path), GetFileExInfoStandard, &data)) total += data.nFileSizeLow;
    }
  });
  const double querySize = perFile(kFolderFiles, [&] {
    for (const std::u16string& path : paths) total += TForm1::QueryFileSize(path);
  });
  const std::u16string label = u"1.23 (KB)";
  // Rows added and then cleared, each timed on its own.
  form.ListBox1.Items.Clear();
  std::vector<double> addTimes, clearTimes;
  for (int r = 0; r < 3; ++r) {
    const double t0 = Now();
    form.ListBox1.BeginUpdate();
    int reserved = 0;
    for (int i = 0; i < sample; ++i) {
      if (i == reserved) {
        const int more = std::max(i, 1024);
        form.ListBox1.Reserve(more, static_cast<std::size_t>(more) * 64);
        reserved += more;
      }
      form.ListBox1.Items.Add(paths[static_cast<std::size_t>(i)]);
    }
    form.ListBox1.EndUpdate();
    const double t1 = Now();
    form.ListBox1.Items.Clear();
    addTimes.push_back((t1 - t0) / sample);
    clearTimes.push_back((Now() - t1) / sample);
  }
  const double add = bench::Summarize(addTimes).median;
  const double clear = bench::Summarize(clearTimes).median;
  const double labels = perFile(sample, [&] {
    ui::TStringList list;
    for (int i = 0; i < sample; ++i) list.Add(label);
    total += list.MemoryBytes();
  });
  std::vector<std::u16string> names(paths.begin(), paths.begin() + sample);
  const double bareAdd = BareListBox(names).seconds / sample;
  std::printf("\nParts of the Load, per file, each alone (median of 3)\n");
  const auto part = [](const char* name, double seconds) {
    std::printf("  %-70s %8.2f us  x 100,000 = %s\n", name, seconds * 1e6,
                Millis(seconds * kFolderFiles).c_str());
  };
  part("FindFirstFileExW/FindNextFileW (large fetch, basic info)", enumerate);
  part("GetFileAttributesExW", attributes);
  part("GetFileAttributesExW with the path in the \\\\?\\ form", longAttributes);
  part("TForm1::QueryFileSize", querySize);
  part("ListBox1.Items.Add, redraw off, reserved in doubling steps", add);
  part("ListBox1.Items.Clear of those rows, per row", clear);
  part("LB_ADDSTRING to a bare list box, the same way", bareAdd);
  part("SizeLabels-like TStringList::Add", labels);
  std::printf("  (checksum %llu)\n", static_cast<unsigned long long>(total % 10));

  EmptyList(form);
  if (!keep) RemoveFolder(folder, marker);
  return againstBare && againstBefore && consistent;
}

// The cost of the Load's feedback alone: the whole Load (ListFolder: list emptied, scan, label,
// beep) of a generated folder with no disk behind it, with the feedback and without, in turns.
bool FeedbackCost(TForm1& form, std::size_t rows, int repeats) {
  bench::PrintHeading("The Load's feedback on a generated folder of " + std::to_string(rows) +
                      " files (no disk)");
  std::vector<double> with, without;
  for (int r = 0; r < repeats; ++r) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool feedback = (turn == 0) == (r % 2 == 0);
      EmptyList(form);
      (feedback ? with : without).push_back(bench::LoadGenerated(form, rows, feedback));
    }
  }
  EmptyList(form);
  return bench::PrintTable(
      "Load with the feedback against the same Load without it", "Load without it",
      {{"Load of " + std::to_string(rows) + " generated files", with, without, 1.25}});
}

// Runs this program again for one part (--part NAME) with the same arguments: each part starts
// with a fresh heap, so what it reports as memory growth is its own. Returns the part's verdict.
bool RunPart(const char* part, int argc, char** argv) {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(self) + L"\" --part ";
  for (const char* c = part; *c != '\0'; ++c) line += static_cast<wchar_t>(*c);
  for (int i = 1; i < argc; ++i) {
    line += L" ";
    for (const char* c = argv[i]; *c != '\0'; ++c) line += static_cast<wchar_t>(*c);
  }
  std::fflush(stdout);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
    std::printf("cannot start the part %s\n", part);
    return false;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return code == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool keep = false;
  bool big = true;
  std::string part;
  std::size_t rows = 1000000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--keep") keep = true;
    if (arg == "--no-big-folder") big = false;
    if (arg == "--rows" && i + 1 < argc) rows = std::strtoull(argv[++i], nullptr, 10);
    if (arg == "--part" && i + 1 < argc) part = argv[++i];
  }
  const bench::Repeats repeats = bench::ParseRepeats(argc, argv, 5);
  bench::Repeats millionRepeats = repeats;
  millionRepeats.repeats = std::min(repeats.repeats, 3);

  if (part.empty()) {
    // One process a part, one after the other (one instance of the program at a time).
    bool holds = RunPart("rows", argc, argv);
    holds = RunPart("folder", argc, argv) && holds;
    if (big) holds = RunPart("big-folder", argc, argv) && holds;
    std::printf("\nload_bench: %s\n", holds ? "every goal holds" : "a goal does not hold");
    std::fflush(stdout);
    return 0;
  }

  ui::TApplication application;
  application.Initialize();
  TForm1* form = bench::CreateMainWindow();
  if (form == nullptr) return 1;
  CountDraws(*form);
  bool holds = false;
  if (part == "rows") {
    holds = MillionRows(*form, rows, millionRepeats);
    holds = FeedbackCost(*form, rows, repeats.repeats * 2) && holds;
  }
  if (part == "folder")
    holds = FolderLoad(*form, u"spisator-bench-100k", kFolderFiles, keep, repeats, true);
  if (part == "big-folder")
    holds = FolderLoad(*form, u"spisator-bench-1m", kBigFolderFiles, keep, millionRepeats, false);
  std::fflush(stdout);
  return holds ? 0 : 1;
}
