#include "load_folder.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <vector>

#include "app_harness.h"
#include "clock.h"
#include "folder_maker.h"
#include "list_fill.h"
#include "ui/text_convert.h"

namespace bench {

namespace {

// The bare loop: the same enumeration call as the program and one attribute query per file.
struct BareResult {
  double seconds = 0;
  int files = 0;
  std::uint64_t bytes = 0;
};

BareResult BareEnumeration(const std::u16string& folder) {
  BareResult result;
  const double start = test::Now();
  const std::u16string pattern = folder + u"\\*.*";
  std::u16string path = folder + u"\\";
  const std::size_t folderLength = path.size();
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileExW(ui::Wide(pattern), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      path.resize(folderLength);
      path += reinterpret_cast<const char16_t*>(data.cFileName);
      WIN32_FILE_ATTRIBUTE_DATA attributes;
      if (::GetFileAttributesExW(ui::Wide(path), GetFileExInfoStandard, &attributes)) {
        result.bytes +=
            (static_cast<std::uint64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
      }
      ++result.files;
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  result.seconds = test::Now() - start;
  return result;
}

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
  const int beepsBefore = test::Beeps();
  const bool empty = form.ListBox1.Items.Count() == 0;
  const std::size_t before = PrivateBytes();
  PaintedRows() = 0;
  const double start = test::Now();
  form.Button1.Click();
  run.seconds = test::TicksToSeconds(test::LastBeepTicks()) - start;
  const std::size_t after = PrivateBytes();
  run.beeps = test::Beeps() - beepsBefore;
  run.draws = PaintedRows();
  run.rows = form.ListBox1.Items.Count();
  if (empty && run.rows > 0)
    run.growthPerRow = (static_cast<double>(after) - static_cast<double>(before)) / run.rows;
  form.LoadFeedback = true;
  test::Pump();
  return run;
}

// Where the Load's time goes, per file: each part alone (median of 3).
void LoadParts(TForm1& form, const std::u16string& folder) {
  std::vector<std::u16string> paths;
  for (int i = 1; i <= kFolderFiles; ++i) paths.push_back(folder + u"\\" + FileName(i));
  const int sample = 20000;
  const auto perFile = [](int count, auto&& work) {
    std::vector<double> t;
    for (int r = 0; r < 3; ++r) {
      const double start = test::Now();
      work();
      t.push_back((test::Now() - start) / count);
    }
    return Summarize(t).median;
  };
  std::uint64_t total = 0;
  const double enumerate = perFile(kFolderFiles, [&] {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileExW(ui::Wide(folder + u"\\*.*"), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return;
    do total += data.nFileSizeLow;
    while (::FindNextFileW(find, &data));
    ::FindClose(find);
  });
  const double attributes = perFile(kFolderFiles, [&] {
    for (const std::u16string& path : paths) {
      WIN32_FILE_ATTRIBUTE_DATA data;
      if (::GetFileAttributesExW(ui::Wide(path), GetFileExInfoStandard, &data))
        total += data.nFileSizeLow;
    }
  });
  std::vector<std::u16string> longPaths;
  for (const std::u16string& path : paths) longPaths.push_back(u"\\\\?\\" + path);
  const double longAttributes = perFile(kFolderFiles, [&] {
    for (const std::u16string& path : longPaths) {
      WIN32_FILE_ATTRIBUTE_DATA data;
      if (::GetFileAttributesExW(ui::Wide(path), GetFileExInfoStandard, &data))
        total += data.nFileSizeLow;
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
    const double t0 = test::Now();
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
    const double t1 = test::Now();
    form.ListBox1.Items.Clear();
    addTimes.push_back((t1 - t0) / sample);
    clearTimes.push_back((test::Now() - t1) / sample);
  }
  const double add = Summarize(addTimes).median;
  const double clear = Summarize(clearTimes).median;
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
}

// The Load with its feedback (wait cursor, liveness, progress, Esc), the same Load with the
// feedback off (as it was before), and the bare loop, in turns: bare, with, without, with the order
// of the two Loads swapped every other run.
}  // namespace

bool FolderLoad(TForm1& form, const std::u16string& folderName, int files, bool keep,
                const Repeats& repeats, bool again) {
  const std::string shown = files == kBigFolderFiles ? "1,000,000" : "100,000";
  PrintHeading("Load of a folder of " + shown + " files: click on \"Wczytaj\" to the beep");
  const std::u16string folder = TempRoot() + u"\\" + folderName;
  const std::u16string marker = folder + u".complete";
  if (!MakeFolder(folder, marker, files)) return false;
  // The folder dialog answers with the folder at once.
  form.BrowseForFolder = [folder](BROWSEINFOW&) -> PIDLIST_ABSOLUTE {
    return ::ILCreateFromPathW(ui::Wide(folder));
  };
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
  std::vector<ResultRow> rows = {
      {"Load, empty list before", with, bare, files == kBigFolderFiles ? 1.15 : 1.3},
      {"Load without the feedback (as before), empty list", without, bare, 0}};
  if (again) rows.push_back({"Load again, " + shown + " rows listed", reload, bare, 0});
  const bool againstBare =
      PrintTable("Load of " + shown + " files, click to beep",
                 "FindFirstFileExW/FindNextFileW + GetFileAttributesExW per file", rows);
  const bool againstBefore = PrintTable(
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

  LoadParts(form, folder);
  EmptyList(form);
  if (!keep) RemoveFolder(folder, marker);
  return againstBare && againstBefore && consistent;
}

}  // namespace bench
