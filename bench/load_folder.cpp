#include "load_folder.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "app_harness.h"
#include "clock.h"
#include "folder_maker.h"
#include "generated_folder.h"
#include "gui_watch.h"
#include "list_fill.h"
#include "listing/file_system.h"
#include "timed_load.h"
#include "ui/text_convert.h"

namespace bench {

namespace {

// The bare loop: the same enumeration call as the program and one attribute query per file, on
// one thread.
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
        ++result.files;
      }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  result.seconds = test::Now() - start;
  return result;
}

// The enumeration alone, the limit of a Load whose lookups all run beside the listing: the same
// call as the program's reader, no attribute query, on one thread.
BareResult EnumerationAlone(const std::u16string& folder) {
  BareResult result;
  const double start = test::Now();
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileExW(ui::Wide(folder + u"\\*.*"), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      result.bytes += data.nFileSizeLow;
      ++result.files;
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  result.seconds = test::Now() - start;
  return result;
}

// The processors this process may run on (two under `taskset -c 0,1`).
int ProcessorsOfTheProcess() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) || process == 0) return 1;
  int count = 0;
  for (; process != 0; process &= process - 1) ++count;
  return count;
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
  // The lookups on several threads at once, each its share of the files: whether they scale.
  std::vector<double> spread;
  for (const unsigned threads : {1u, 2u, 3u, 4u}) {
    spread.push_back(perFile(kFolderFiles, [&] {
      std::vector<std::thread> lookups;
      std::vector<std::uint64_t> sums(threads);
      for (unsigned t = 0; t < threads; ++t)
        lookups.emplace_back([&, t] {
          for (std::size_t i = t; i < paths.size(); i += threads)
            sums[t] += TForm1::QueryFileSize(paths[i]);
        });
      for (std::thread& lookup : lookups) lookup.join();
      for (const std::uint64_t sum : sums) total += sum;
    }));
  }
  // What the Load asks first, before it starts a thread: how many lookups this folder takes.
  const std::shared_ptr<spisator::core::FileSizeLookup> sizes = FileSystemSizes();
  const int asks = 100;
  const double lookupsInFlight = perFile(asks, [&] {
    for (int i = 0; i < asks; ++i) total += sizes->LookupsInFlight(folder);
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
  std::printf("\nParts of the Load, per file, each alone on one thread (median of 3)\n");
  const auto part = [](const char* name, double seconds) {
    std::printf("  %-70s %8.2f us  x 100,000 = %s\n", name, seconds * 1e6,
                Millis(seconds * kFolderFiles).c_str());
  };
  part("FindFirstFileExW/FindNextFileW (large fetch, basic info)", enumerate);
  part("GetFileAttributesExW", attributes);
  part("GetFileAttributesExW with the path in the \\\\?\\ form", longAttributes);
  part("TForm1::QueryFileSize", querySize);
  for (std::size_t t = 0; t < spread.size(); ++t)
    part(("TForm1::QueryFileSize on " + std::to_string(t + 1) +
          " threads at once, the time per file of all")
             .c_str(),
         spread[t]);
  std::printf("  %-70s %8.2f us\n", "FileSizeLookup::LookupsInFlight of the folder, once",
              lookupsInFlight * 1e6);
  part("ListBox1.Items.Add, redraw off, reserved in doubling steps", add);
  part("ListBox1.Items.Clear of those rows, per row", clear);
  part("LB_ADDSTRING to a bare list box, the same way", bareAdd);
  part("SizeLabels-like TStringList::Add", labels);
  std::printf("  (checksum %llu)\n", static_cast<unsigned long long>(total % 10));
}

// What one run of a way took: its seconds, and the processor seconds of the window's thread and
// of the whole process meanwhile.
struct Sample {
  double seconds = 0;
  double windowCpu = 0;
  double processCpu = 0;
};

// One way of reading the folder, run once a round; what it took, one a run.
struct Way {
  Way(std::string wayName, std::function<Sample()> wayRun)
      : name(std::move(wayName)), run(std::move(wayRun)) {}
  std::string name;
  std::function<Sample()> run;
  std::vector<double> seconds;
  std::vector<double> windowCpu;
  std::vector<double> processCpu;
  void RunOnce() {
    const Sample sample = run();
    seconds.push_back(sample.seconds);
    windowCpu.push_back(sample.windowCpu);
    processCpu.push_back(sample.processCpu);
  }
};

// What the Loads of a run listed and painted, over all of them.
struct LoadChecks {
  int files = 0;
  int visibleRows = 1;
  int loads = 0;
  std::string firstWrong;   // what the first Load that went wrong did; empty: none
  PaintFigures mostPaints;  // of the Load that came nearest its allowance
  double mostPaintsSeconds = 0;
  bool paintsHold = true;  // every Load into an empty list within its allowance, a row painted
  int fewestPainted = 1 << 30;

  void Note(TForm1& form, const TimedLoad& load, bool againOverRows) {
    ++loads;
    const std::string wrong = CheckFolder(form, load, files);
    if (!wrong.empty() && firstWrong.empty()) firstWrong = wrong;
    // A Load over listed rows repaints the emptied list first; only Loads into an empty list
    // count for the painting.
    if (againOverRows) return;
    const PaintFigures paints = PaintsOf(load, visibleRows);
    paintsHold = paintsHold && paints.Holds();
    fewestPainted = std::min(fewestPainted, paints.painted);
    if (mostPaints.allowed == 0 ||
        static_cast<double>(paints.painted) / paints.allowed >
            static_cast<double>(mostPaints.painted) / mostPaints.allowed) {
      mostPaints = paints;
      mostPaintsSeconds = load.seconds;
    }
  }
  bool Listed() const { return firstWrong.empty(); }
};

// A Load by a click with these settings, into an empty list unless `again`.
// `lowered`: the Load's threads run below the window's priority instead of at it, as the
// program's did before, for comparison.
Sample TimedClick(TForm1& form, LoadChecks& checks, bool feedback, unsigned lookupThreads,
                  bool again = false, bool lowered = false) {
  if (!again) EmptyList(form);
  form.LoadFeedback = feedback;
  form.LoadSettings = spisator::core::LoadSettings{};
  form.LoadSettings.lookupThreads = lookupThreads;
  if (lowered)
    form.LoadSettings.threadStarted = [] {
      ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    };
  const TimedLoad load = ClickLoad(form);
  form.LoadFeedback = true;
  form.LoadSettings = spisator::core::LoadSettings{};
  checks.Note(form, load, again);
  return {load.seconds, load.windowCpu, load.processCpu};
}

// Loads watched from another thread: the window's longest wait for an answer, and whether rows
// were on screen while the folder was still being read (a progress text set after the first row
// was painted says how far the reading was then).
Verdict WatchedLoads(TForm1& form, LoadChecks& checks, int runs) {
  std::printf(
      "\nThe window during a Load, watched from another thread: WM_NULL and LB_GETCOUNT sent every "
      "2 ms (SendMessageTimeoutW), Label1 read every 50 ms, each answer's wait timed\n");
  bool answers = true;
  bool early = true;
  for (int r = 0; r < runs; ++r) {
    const bool again = r == runs - 1 && runs > 1;
    if (!again) EmptyList(form);
    std::printf(again ? "run %d, a Load again over the %d rows of the one before:\n"
                      : "run %d, into an empty list:\n",
                r + 1, form.ListBox1.Items.Count());
    TimedLoad load;
    GuiWatch::Figures seen;
    {
      GuiWatch watch(form.Handle(), form.Label1.Handle(), form.ListBox1.Handle());
      load = ClickLoad(form);
      seen = watch.Stop();
    }
    checks.Note(form, load, again);
    answers = PrintAnswers(load, seen) && answers;
    if (again) continue;
    const Paints& paints = load.paints;
    const long long readThen = paints.firstAt != 0 ? ProgressSetAfter(seen, paints.firstAt) : -1;
    const long long entries = checks.files + 2;  // "." and ".." too
    const bool shown =
        paints.firstAt != 0 && paints.listedAtFirst > 0 && readThen >= 0 && readThen < entries;
    std::printf(
        "  first row painted %.2f s after the click, %d rows listed then; the next progress "
        "text said %lld of %lld entries read: %s\n",
        paints.firstAt != 0 ? test::TicksToSeconds(paints.firstAt - load.startedAt) : -1.0,
        paints.listedAtFirst, readThen, entries,
        shown ? "rows showed while the folder was read"
              : "NOT SHOWN BEFORE THE END OF THE READING");
    early = early && shown;
  }
  std::fflush(stdout);
  return Holds(answers && early);
}

}  // namespace

Verdict FolderLoad(TForm1& form, const std::u16string& folderName, int files, bool keep,
                   const Repeats& repeats, const FolderParts& parts) {
  const std::string shown = files == kBigFolderFiles ? "1,000,000" : "100,000";
  PrintHeading("Load of a folder of " + shown + " files: click on \"Wczytaj\" to the beep");
  const std::u16string folder = TempRoot() + u"\\" + folderName;
  const std::u16string marker = folder + u".complete";
  if (!MakeFolder(folder, marker, files)) return Verdict::kCouldNotRun;
  // The folder dialog answers with the folder at once.
  form.BrowseForFolder = [folder](BROWSEINFOW&) -> PIDLIST_ABSOLUTE {
    return ::ILCreateFromPathW(ui::Wide(folder));
  };
  UsePlainRows(form);

  LoadChecks checks;
  checks.files = files;
  checks.visibleRows = VisibleRows(form);

  // Warm the caches of both ways once. The first Load of the folder into an empty list is the
  // one whose memory growth counts: later ones reuse what the heap kept of the ones before.
  const BareResult warm = BareEnumeration(folder);
  if (warm.files != files) {
    std::printf("The bare loop found %d files of %d: it could not run\n", warm.files, files);
    return Verdict::kCouldNotRun;
  }
  EmptyList(form);
  const int threadsBefore = ProcessThreads();
  const std::size_t before = PrivateBytes();
  TimedClick(form, checks, true, 0);
  WaitForThreads(threadsBefore, 10000);
  ::Sleep(100);
  test::Pump();
  const double growthPerRow =
      (static_cast<double>(PrivateBytes()) - static_cast<double>(before)) / files;

  bool bareRan = true;
  std::vector<Way> ways;
  // A loop over the folder on this thread, timed with the processor it used.
  const auto timedLoop = [&](BareResult (*loop)(const std::u16string&)) {
    const double thread = ThreadCpuSeconds();
    const double process = ProcessCpuSeconds();
    const BareResult result = loop(folder);
    bareRan = bareRan && result.files == files;
    return Sample{result.files == files ? result.seconds : 0.0, ThreadCpuSeconds() - thread,
                  ProcessCpuSeconds() - process};
  };
  ways.emplace_back("bare loop", [&] { return timedLoop(BareEnumeration); });
  ways.emplace_back("enumeration alone", [&] { return timedLoop(EnumerationAlone); });
  ways.emplace_back("Load", [&] { return TimedClick(form, checks, true, 0); });
  ways.emplace_back("Load without the feedback",
                    [&] { return TimedClick(form, checks, false, 0); });
  ways.emplace_back("Load, its threads below normal priority",
                    [&] { return TimedClick(form, checks, true, 0, false, true); });
  if (parts.lookupThreads) {
    for (const unsigned threads : {1u, 2u, 3u, 4u, 6u})
      ways.emplace_back("Load, lookupThreads = " + std::to_string(threads),
                        [&, threads] { return TimedClick(form, checks, true, threads); });
  }
  // As a user clicks twice: a Load that empties the list of the one before first, at the end of
  // every round (the list holds the rows of the round's last Load then).
  Way again{"Load again, " + shown + " rows listed",
            [&] { return TimedClick(form, checks, true, 0, true); }};

  // Each round runs every way once, the order turned by one every round, so no way always
  // follows the same other.
  double spent = 0;
  int rounds = 0;
  while (repeats.Another(rounds, spent)) {
    std::printf("  run %d:", rounds + 1);
    for (std::size_t k = 0; k < ways.size() + (parts.again ? 1 : 0); ++k) {
      Way& way =
          k < ways.size() ? ways[(k + static_cast<std::size_t>(rounds)) % ways.size()] : again;
      way.RunOnce();
      spent += way.seconds.back();
      std::printf(" %s %s;", way.name.c_str(), Millis(way.seconds.back()).c_str());
      std::fflush(stdout);
    }
    std::printf("\n");
    ++rounds;
  }
  if (!bareRan) std::printf("The bare loop did not read every file in every run\n");

  const std::vector<double>& bare = ways[0].seconds;
  const std::vector<double>& alone = ways[1].seconds;
  const std::vector<double>& load = ways[2].seconds;
  // On two processors the Load cannot run every lookup beside the listing: its goal there is
  // against the bare loop. With more, the enumeration alone is its limit.
  const int processors = ProcessorsOfTheProcess();
  const bool fewProcessors = processors <= 2;
  std::printf("\nThe process runs on %d processors: the goal is against the %s\n", processors,
              fewProcessors ? "bare loop (0.70 x)" : "enumeration alone (1.15 x)");
  std::vector<ResultRow> rows = {
      {"Load, empty list before", load, bare, fewProcessors ? 0.70 : 0.75},
      {"Load without the feedback, empty list", ways[3].seconds, bare, 0}};
  for (std::size_t i = 4; i < ways.size(); ++i)
    rows.push_back({ways[i].name, ways[i].seconds, bare, 0});
  if (parts.again) rows.push_back({again.name, again.seconds, bare, 0});
  Verdict verdict = PrintTable(
      "Load of " + shown + " files, click to beep",
      "FindFirstFileExW/FindNextFileW + GetFileAttributesExW per file, one thread", rows);
  verdict = Worst(
      verdict,
      PrintTable("Load of " + shown + " files against the enumeration alone, side by side",
                 "FindFirstFileExW (basic, large fetch)/FindNextFileW, no attribute query, one "
                 "thread",
                 {{"Load, empty list before", load, alone, fewProcessors ? 0 : 1.15},
                  {"bare loop (one attribute query per file)", bare, alone, 0}}));
  verdict = Worst(
      verdict,
      PrintTable(
          "The feedback's cost: Load with it against the same Load without it", "Load without it",
          {{"Load of " + shown + " files, empty list before", load, ways[3].seconds, 1.25}}));
  if (parts.lookupThreads) {
    std::vector<ResultRow> threads;
    for (std::size_t i = 4; i < ways.size(); ++i)
      threads.push_back({ways[i].name, ways[i].seconds, load, 0});
    PrintTable("Lookups in flight: each setting against the Load as it chooses",
               "Load with LoadSettings as they are (lookupThreads = 0: the lookup's choice)",
               threads);
  }
  if (!bareRan) verdict = Worst(verdict, Verdict::kCouldNotRun);
  std::printf(
      "\nProcessor time (median): the window's thread and the whole process, against the "
      "time of each way\n");
  std::vector<const Way*> all;
  for (const Way& way : ways) all.push_back(&way);
  if (parts.again) all.push_back(&again);
  for (const Way* way : all) {
    const double seconds = Summarize(way->seconds).median;
    const double window = Summarize(way->windowCpu).median;
    const double process = Summarize(way->processCpu).median;
    std::printf("  %-40s %10s: window's thread %10s (%3.0f %%), process %10s (%.2f cores)\n",
                way->name.c_str(), Millis(seconds).c_str(), Millis(window).c_str(),
                seconds > 0 ? 100 * window / seconds : 0.0, Millis(process).c_str(),
                seconds > 0 ? process / seconds : 0.0);
  }

  if (parts.watch) verdict = Worst(verdict, WatchedLoads(form, checks, 3));

  const bool paintsHold = checks.paintsHold;
  std::printf(
      "\nRows painted during a Load into an empty list (one screen: %d rows), the Load nearest its "
      "allowance: %d in %s (%.2f screens a second; %d of them painted once more, the first with "
      "%d rows listed), allowed %d (%g screens a second, at least %g screens); the fewest any "
      "Load painted: %d: %s\n",
      checks.visibleRows, checks.mostPaints.painted, Millis(checks.mostPaintsSeconds).c_str(),
      checks.mostPaints.screensPerSecond, checks.mostPaints.again, checks.mostPaints.listedAtFirst,
      checks.mostPaints.allowed, kScreensPerSecond, kLeastScreens, checks.fewestPainted,
      paintsHold ? "holds" : "DOES NOT HOLD");
  std::printf("Private memory per row, first Load of the folder into an empty list: %.0f bytes\n",
              growthPerRow);
  std::printf(
      "Every one of the %d Loads listed every file once with its label, beeped once and "
      "showed no message box: %s\n",
      checks.loads, checks.Listed() ? "yes" : ("NO (" + checks.firstWrong + ")").c_str());
  verdict = Worst(verdict, Holds(paintsHold && checks.Listed()));

  if (parts.costs) LoadParts(form, folder);
  EmptyList(form);
  if (!keep) RemoveFolder(folder, marker);
  std::fflush(stdout);
  return verdict;
}

}  // namespace bench
