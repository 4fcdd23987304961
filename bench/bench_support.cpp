#include "bench_support.h"
#include "resources.h"

#include <psapi.h>
#include <shlobj.h>
#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/scan.h"
#include "core/size_label.h"

namespace bench {

// --- time and figures ---------------------------------------------------------------------------

double Now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER counter;
  ::QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / frequency;
}

Stats Summarize(std::vector<double> samples) {
  Stats stats;
  if (samples.empty()) return stats;
  std::sort(samples.begin(), samples.end());
  stats.min = samples.front();
  const std::size_t n = samples.size();
  stats.median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  return stats;
}

std::string Millis(double seconds) {
  char text[32];
  if (seconds >= 10.0)
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  else if (seconds >= 0.1)
    std::snprintf(text, sizeof text, "%.0f ms", seconds * 1e3);
  else if (seconds >= 0.001)
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  else
    std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
  return text;
}

std::string MiB(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
  return text;
}

namespace {

// Pads UTF-8 text to `width` characters (not bytes), so Polish captions line up.
std::string Pad(const std::string& text, std::size_t width) {
  std::size_t characters = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  return characters >= width ? text : text + std::string(width - characters, ' ');
}

std::string Right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Ratio(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f x", value);
  return text;
}

}  // namespace

void PrintHeading(const std::string& title) {
  std::printf("\n%s\n%s\n", title.c_str(), std::string(title.size(), '=').c_str());
  std::fflush(stdout);
}

bool PrintTable(const std::string& title, const std::string& baselineName,
                const std::vector<ResultRow>& rows) {
  std::printf("\n%s\n(runs alternate with the baseline: %s)\n", title.c_str(),
              baselineName.c_str());
  std::size_t width = 34;
  for (const ResultRow& row : rows) width = std::max(width, row.name.size() + 1);
  const std::string header = Pad("measurement", width) + Right("runs", 5) + Right("prog min", 10) +
                             Right("prog med", 10) + Right("base min", 10) + Right("base med", 10) +
                             Right("ratio med", 11) + Right("ratio min", 11) + Right("goal", 9) +
                             "  holds";
  std::printf("%s\n%s\n", header.c_str(), std::string(header.size(), '-').c_str());
  bool all = true;
  for (const ResultRow& row : rows) {
    const Stats program = Summarize(row.program);
    const Stats baseline = Summarize(row.baseline);
    const double ratioMedian = baseline.median > 0 ? program.median / baseline.median : 0;
    const double ratioMin = baseline.min > 0 ? program.min / baseline.min : 0;
    std::string goal = "-";
    std::string holds = "-";
    if (row.goal > 0) {
      char text[32];
      std::snprintf(text, sizeof text, "<= %g", row.goal);
      goal = text;
      const bool ok = ratioMedian <= row.goal;
      holds = ok ? "yes" : "NO";
      all = all && ok;
    }
    const std::string line = Pad(row.name, width) + Right(std::to_string(row.program.size()), 5) +
                             Right(Millis(program.min), 10) + Right(Millis(program.median), 10) +
                             Right(Millis(baseline.min), 10) + Right(Millis(baseline.median), 10) +
                             Right(Ratio(ratioMedian), 11) + Right(Ratio(ratioMin), 11) +
                             Right(goal, 9) + "  " + holds;
    std::printf("%s\n", line.c_str());
  }
  std::fflush(stdout);
  return all;
}

Repeats ParseRepeats(int argc, char** argv, int defaultRepeats) {
  Repeats repeats;
  repeats.repeats = defaultRepeats;
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--repeats") repeats.repeats = std::max(1, std::atoi(argv[i + 1]));
    if (arg == "--budget") repeats.budget = std::atof(argv[i + 1]);
  }
  return repeats;
}

// --- the application ----------------------------------------------------------------------------

BeepLog& Beeps() {
  static BeepLog log;
  return log;
}

std::vector<std::u16string>& Messages() {
  static std::vector<std::u16string> messages;
  return messages;
}

std::u16string& FolderChoice() {
  static std::u16string choice;
  return choice;
}

void Pump() {
  for (int i = 0; i < 3; ++i) ui::Application->ProcessMessages();
}

TForm1* CreateMainWindow() {
  ui::Application->MessageBoxOverride = [](const std::u16string& text, const std::u16string&,
                                           UINT) {
    Messages().push_back(text);
    return IDYES;
  };
  ui::Application->CreateForm(Form1);
  Form1->Beep = [](UINT) {
    Beeps().at = Now();
    ++Beeps().count;
  };
  Form1->BrowseForFolder = [](BROWSEINFOW&) -> PIDLIST_ABSOLUTE {
    if (FolderChoice().empty()) return nullptr;
    return ::ILCreateFromPathW(W(FolderChoice()));
  };
  Form1->Show();
  Pump();
  if (ui::Application->Terminated()) {
    std::printf("The application ended at start-up (another instance runs in this prefix).\n");
    return nullptr;
  }
  return Form1;
}

// --- the process --------------------------------------------------------------------------------

namespace {

PROCESS_MEMORY_COUNTERS_EX MemoryCounters() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(),
                              reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
    counters = PROCESS_MEMORY_COUNTERS_EX{};
  return counters;
}

}  // namespace

std::size_t PrivateBytes() { return test::PrivateBytes(); }

const char* PrivateBytesSource() {
  return MemoryCounters().PrivateUsage != 0
             ? "PROCESS_MEMORY_COUNTERS_EX.PrivateUsage"
             : "PagefileUsage (PrivateUsage is 0 here; Wine reports anonymous resident memory)";
}

long GdiObjects(std::string* source) {
  const DWORD count = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
  if (count != 0) {
    if (source != nullptr) *source = "GetGuiResources";
    return static_cast<long>(count);
  }
  if (source != nullptr) *source = "GDI handle table (GetGuiResources answers 0 here)";
  return test::GdiObjects();
}

// --- rows ---------------------------------------------------------------------------------------

std::u16string GeneratedName(std::size_t index) {
  static constexpr std::u16string_view kStems[] = {u"scan_page_", u"report_2024_",
                                                   u"holiday_photo_", u"invoice_q3_"};
  static constexpr std::u16string_view kExtensions[] = {u".txt", u".jpeg", u".docx", u".pdf",
                                                        u".html"};
  std::u16string name(kStems[index % 4]);
  char16_t digits[7];
  std::size_t n = index + 1;
  for (int i = 6; i >= 0; --i) {
    digits[i] = static_cast<char16_t>(u'0' + n % 10);
    n /= 10;
  }
  name.append(digits, 7);
  name += kExtensions[(index / 4) % 5];
  return name;
}

std::uint64_t GeneratedSize(std::size_t index) {
  const std::uint64_t spread = (index * 2654435761u) % 1000;
  switch (index % 5) {
    case 0:
      return 0;
    case 1:
      return 1 + spread;
    case 2:
      return (std::uint64_t{1} << 10) * (1 + spread % 900) + spread;
    case 3:
      return (std::uint64_t{1} << 20) * (1 + spread % 900) + spread * 1000;
    default:
      return (std::uint64_t{1} << 30) * (1 + spread % 20) + spread * 1000000;
  }
}

std::u16string UserDecimalSeparator() {
  wchar_t separator[8]{};
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) <= 1) return u".";
  return std::u16string(reinterpret_cast<const char16_t*>(separator));
}

std::string Narrow(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char16_t c : text) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

namespace {

// "." and "..", then `count` generated files, as a folder's enumeration reports them.
class GeneratedFolder final : public spisator::core::DirectoryEnumeration {
 public:
  explicit GeneratedFolder(std::size_t count) : count_(count) {}
  spisator::core::FindResult FindFirst(std::u16string_view,
                                       spisator::core::DirectoryEntry& entry) override {
    next_ = 0;
    return FindNext(entry);
  }
  spisator::core::FindResult FindNext(spisator::core::DirectoryEntry& entry) override {
    const std::size_t i = next_++;
    if (i < 2) {
      name_.assign(i + 1, u'.');
      entry.attributes = spisator::core::kAttributeDirectory;
    } else if (i - 2 < count_) {
      name_ = GeneratedName(i - 2);
      entry.attributes = 0x20;  // archive
    } else {
      return spisator::core::kNoMoreEntries;
    }
    entry.name = name_;
    return spisator::core::kFoundEntry;
  }
  void FindClose() override {}

 private:
  std::size_t count_;
  std::size_t next_ = 0;
  std::u16string name_;
};

// Sizes in the order the scan asks for them: once per listed file.
class GeneratedSizes final : public spisator::core::FileSizeLookup {
 public:
  std::uint64_t QueryFileSize(std::u16string_view) override { return GeneratedSize(asked_++); }

 private:
  std::size_t asked_ = 0;
};

}  // namespace

FillResult FillLikeLoad(TForm1& form, std::size_t count, std::vector<std::u16string>* rows) {
  FillResult result;
  GeneratedFolder folder(count);
  GeneratedSizes sizes;
  const double start = Now();
  form.ScanFolder(u"C:\\generated", folder, sizes);
  result.seconds = Now() - start;

  result.rows = static_cast<std::size_t>(form.ListBox1.Items.Count());
  std::u16string row;
  for (std::size_t i = 0; i < result.rows; ++i) {
    const std::u16string_view line = form.ListBox1.Items.Read(static_cast<int>(i), row);
    result.textBytes +=
        (line.size() + form.SizeLabels->View(static_cast<int>(i)).size()) * sizeof(char16_t);
    if (rows != nullptr) rows->emplace_back(line);
  }
  return result;
}

double LoadGenerated(TForm1& form, std::size_t count, bool feedback) {
  GeneratedFolder folder(count);
  GeneratedSizes sizes;
  form.LoadFeedback = feedback;
  const double start = Now();
  form.ListFolder(u"C:\\generated", folder, sizes);
  const double seconds = Now() - start;
  form.LoadFeedback = true;
  return seconds;
}

}  // namespace bench
