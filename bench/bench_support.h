// What the benchmark programs share: how a benchmark program starts and ends (its options, the
// application and main window made by the program's own code, its exit status), min and median
// of repeated runs, the table they print, and the process's private bytes and GDI objects.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/form1.h"

namespace bench {

// --- figures ------------------------------------------------------------------------------------

struct Stats {
  double min = 0;
  double median = 0;
};
Stats Summarize(std::vector<double> samples);

// One line of a result table: what was measured, the program's and the baseline's figures in
// milliseconds, and the largest ratio of program to baseline that the goal allows (0: no goal).
struct ResultRow {
  std::string name;
  std::vector<double> program;   // seconds, one a run
  std::vector<double> baseline;  // seconds, one a run
  double goal = 0;
};

// A benchmark's verdict, which is also its exit status: every goal holds, a goal does not, or a
// measurement could not be made (a baseline that did not run has no ratio to judge).
enum class Verdict { kHolds = 0, kDoesNotHold = 1, kCouldNotRun = 2 };
inline Verdict Holds(bool holds) { return holds ? Verdict::kHolds : Verdict::kDoesNotHold; }
// The worse of two: a part that could not run outweighs a goal that does not hold.
inline Verdict Worst(Verdict a, Verdict b) { return a > b ? a : b; }
const char* VerdictText(Verdict verdict);

// Prints the rows as a table with both ratios (of the medians and of the minima); the goal is
// judged on the ratio of the medians. A row with a goal whose program or baseline has no run, or
// a median of 0, could not be measured: it says so, and the table's verdict is kCouldNotRun.
Verdict PrintTable(const std::string& title, const std::string& baselineName,
                   const std::vector<ResultRow>& rows);

// How often a measurement is repeated: `repeats` times, but after the first run no more once the
// runs so far took `budget` seconds (a measurement of minutes is then run fewer times).
struct Repeats {
  int repeats = 5;
  double budget = 300;
  bool Another(int done, double spent) const {
    return done < repeats && (done == 0 || spent < budget);
  }
};

// A header line and a rule of the same width.
void PrintHeading(const std::string& title);

// "12.3 ms", "1.23 s".
std::string Millis(double seconds);
std::string MiB(double bytes);

// Narrow text of a UTF-16 text made of ASCII.
std::string Narrow(std::u16string_view text);

// --- a benchmark program ------------------------------------------------------------------------

// How each benchmark's main begins and ends: `--repeats N` and `--budget S` (and whatever else
// the program asks for) read from the command line; the application and its main window made by
// the program's own code (test::StartMainWindow) when asked for; and the exit status that
// scripts/bench.sh reads: 0 when every goal holds, 1 when one does not, 2 when the benchmark
// could not run.
class BenchProgram {
 public:
  BenchProgram(const char* name, int argc, char** argv, int defaultRepeats);
  ~BenchProgram();
  BenchProgram(const BenchProgram&) = delete;
  BenchProgram& operator=(const BenchProgram&) = delete;

  const Repeats& repeats() const { return repeats_; }
  bool Flag(const char* option) const;
  std::size_t Number(const char* option, std::size_t fallback) const;
  std::string Text(const char* option) const;
  const std::vector<std::string>& Arguments() const { return arguments_; }

  // The application and Form1, shown; nullptr (said on the output) when the application ended
  // during start-up because another instance runs in this Wine prefix.
  TForm1* StartMainWindow();

  // Prints "<name>: every goal holds", "... a goal does not hold" or "... could not run"; the
  // exit status for it.
  int Finish(Verdict verdict) const;
  static constexpr int kCouldNotRun = static_cast<int>(Verdict::kCouldNotRun);

 private:
  std::string name_;
  std::vector<std::string> arguments_;
  Repeats repeats_;
  std::unique_ptr<ui::TApplication> application_;
};

// --- the process --------------------------------------------------------------------------------

// Private memory in bytes (test::PrivateBytes) and where the figure comes from.
std::size_t PrivateBytes();
const char* PrivateBytesSource();

// GDI objects of the process: GetGuiResources where the system has it; where it answers 0 (Wine),
// the used entries of the process's GDI handle table. `source` names where the figure came from.
long GdiObjects(std::string* source = nullptr);

}  // namespace bench
