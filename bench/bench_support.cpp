/*
 * Turns timed samples into printed results and a process exit status, and gives benchmark programs
 * their options, main window and memory and GDI figures. Samples in seconds go through Summarize
 * to a minimum and a median, PrintTable divides the program's by the baseline's and folds the
 * goals into one Verdict, and BenchProgram::Finish prints that verdict and returns its number. A
 * zero figure stands for "not measured" along this path, so an absent sample never becomes a
 * ratio.
 */
#include "bench_support.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app_harness.h"
#include "resources.h"

namespace bench {

// --- time and figures ---------------------------------------------------------------------------

Stats Summarize(std::vector<double> samples) {
  // An empty sample list leaves both figures at 0, which PrintTable reads as a measurement that
  // was not made.
  Stats stats;
  if (samples.empty()) return stats;
  std::sort(samples.begin(), samples.end());
  stats.min = samples.front();
  const std::size_t n = samples.size();
  // An even count has no middle sample, so the two around the middle are averaged: 1, 2, 3, 4
  // gives 2.5, while 1, 2, 3 gives 2.
  stats.median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  return stats;
}

std::string Millis(double seconds) {
  char text[32];
  // The unit follows the size so that short and long runs stay readable in one column: 12.5 gives
  // "12.50 s", 0.25 gives "250 ms", 0.0123 gives "12.30 ms" and 0.00005 gives "50.0 us".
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
  // UTF-8 continuation bytes have the top bits 10 and are skipped, so "ę", two bytes long, counts
  // as one character.
  std::size_t characters = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  return characters >= width ? text : text + std::string(width - characters, ' ');
}

// Counts bytes, unlike Pad, which is enough for the ASCII figures and captions it is given here.
// Text already as wide as the column is returned whole, never cut.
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

const char* VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::kHolds:
      return "every goal holds";
    case Verdict::kDoesNotHold:
      return "a goal does not hold";
    default:
      return "could not run";
  }
}

Verdict PrintTable(const std::string& title, const std::string& baselineName,
                   const std::vector<ResultRow>& rows) {
  std::printf("\n%s\n(runs alternate with the baseline: %s)\n", title.c_str(),
              baselineName.c_str());
  // Starts from a least width and grows for longer names. The size is in bytes, so a name with
  // Polish letters can only make the column wider than needed, and the extra 1 keeps a space
  // before the next column.
  std::size_t width = 34;
  for (const ResultRow& row : rows) width = std::max(width, row.name.size() + 1);
  const std::string header = Pad("measurement", width) + Right("runs", 5) + Right("prog min", 10) +
                             Right("prog med", 10) + Right("base min", 10) + Right("base med", 10) +
                             Right("ratio med", 11) + Right("ratio min", 11) + Right("goal", 9) +
                             "  holds";
  std::printf("%s\n%s\n", header.c_str(), std::string(header.size(), '-').c_str());
  // Rows can only make this worse, through Worst; a table whose rows have no goal returns kHolds.
  Verdict verdict = Verdict::kHolds;
  for (const ResultRow& row : rows) {
    const Stats program = Summarize(row.program);
    const Stats baseline = Summarize(row.baseline);
    // All four figures have to be above 0 before any division, so a missing run shows "-" for both
    // ratios.
    const bool measured =
        program.median > 0 && baseline.median > 0 && program.min > 0 && baseline.min > 0;
    const std::string ratioMedian = measured ? Ratio(program.median / baseline.median) : "-";
    const std::string ratioMin = measured ? Ratio(program.min / baseline.min) : "-";
    std::string goal = "-";
    std::string holds = "-";
    if (row.goal > 0) {
      char text[32];
      std::snprintf(text, sizeof text, "<= %g", row.goal);
      goal = text;
      if (!measured) {
        holds = "could not run";
        verdict = Worst(verdict, Verdict::kCouldNotRun);
      } else {
        // Compares the unrounded ratio: with a goal of 1.5, a ratio of 1.504 prints as "1.50 x"
        // and still does not hold.
        const bool ok = program.median / baseline.median <= row.goal;
        holds = ok ? "yes" : "NO";
        verdict = Worst(verdict, Holds(ok));
      }
    }
    const std::string line = Pad(row.name, width) + Right(std::to_string(row.program.size()), 5) +
                             Right(Millis(program.min), 10) + Right(Millis(program.median), 10) +
                             Right(Millis(baseline.min), 10) + Right(Millis(baseline.median), 10) +
                             Right(ratioMedian, 11) + Right(ratioMin, 11) + Right(goal, 9) + "  " +
                             holds;
    std::printf("%s\n", line.c_str());
  }
  std::fflush(stdout);
  return verdict;
}

std::string Narrow(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  // Works on code units, so the result is as long as the input and a surrogate pair becomes two
  // question marks.
  for (const char16_t c : text) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

// --- a benchmark program ------------------------------------------------------------------------

BenchProgram::BenchProgram(const char* name, int argc, char** argv, int defaultRepeats)
    : name_(name), arguments_(argv + 1, argv + argc) {
  // Number and Text search arguments_, which the initializer list has already filled without the
  // program's name. At least one repeat is kept, so "--repeats 0" still runs once.
  repeats_.repeats = std::max(1, static_cast<int>(Number("--repeats", defaultRepeats)));
  const std::string budget = Text("--budget");
  // Without the option the default in Repeats stays. A budget of 0 still allows the first run,
  // because Repeats::Another ignores the budget until one is done.
  if (!budget.empty()) repeats_.budget = std::atof(budget.c_str());
}

BenchProgram::~BenchProgram() = default;

bool BenchProgram::Flag(const char* option) const {
  return std::find(arguments_.begin(), arguments_.end(), option) != arguments_.end();
}

std::string BenchProgram::Text(const char* option) const {
  const auto at = std::find(arguments_.begin(), arguments_.end(), option);
  // An option that is the last argument has no value and gives the same empty text as an absent
  // one.
  return at == arguments_.end() || at + 1 == arguments_.end() ? std::string() : *(at + 1);
}

// The fallback stands in only for a missing value; text that does not begin with a number parses
// as 0.
std::size_t BenchProgram::Number(const char* option, std::size_t fallback) const {
  const std::string text = Text(option);
  return text.empty() ? fallback : std::strtoull(text.c_str(), nullptr, 10);
}

TForm1* BenchProgram::StartMainWindow() {
  // The application is made and initialized before the form is started, and application_ keeps it
  // alive until this object is destroyed.
  application_ = std::make_unique<ui::TApplication>();
  application_->Initialize();
  TForm1* form = test::StartMainWindow();
  if (form == nullptr)
    std::printf("The application ended at start-up (another instance runs in this prefix).\n");
  return form;
}

int BenchProgram::Finish(Verdict verdict) const {
  std::printf("\n%s: %s\n", name_.c_str(), VerdictText(verdict));
  std::fflush(stdout);
  // The enumerators' values are the exit statuses, so renumbering Verdict changes what the calling
  // script sees.
  return static_cast<int>(verdict);
}

// --- the process --------------------------------------------------------------------------------

namespace {

PROCESS_MEMORY_COUNTERS_EX MemoryCounters() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  // The call takes a pointer to the shorter base structure; the size tells it that the extended
  // one, with PrivateUsage, is there to fill. On failure the counters are cleared, so callers see
  // 0.
  counters.cb = sizeof counters;
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(),
                              reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
    counters = PROCESS_MEMORY_COUNTERS_EX{};
  return counters;
}

}  // namespace

std::size_t PrivateBytes() { return test::PrivateBytes(); }

// Makes its own query and judges only by whether PrivateUsage is 0, so the text describes the
// system's behaviour, not one particular reading.
const char* PrivateBytesSource() {
  return MemoryCounters().PrivateUsage != 0
             ? "PROCESS_MEMORY_COUNTERS_EX.PrivateUsage"
             : "PagefileUsage (PrivateUsage is 0 here; Wine reports anonymous resident memory)";
}

long GdiObjects(std::string* source) {
  const DWORD count = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
  // A process with a window owns GDI objects, so 0 is taken as no answer and the count comes from
  // the handle table instead.
  if (count != 0) {
    if (source != nullptr) *source = "GetGuiResources";
    return static_cast<long>(count);
  }
  if (source != nullptr) *source = "GDI handle table (GetGuiResources answers 0 here)";
  return test::GdiObjects();
}

}  // namespace bench
