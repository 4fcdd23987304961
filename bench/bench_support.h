// What the benchmark programs share: the clock, min and median of repeated runs, the table they
// print, the main window made the way the program makes it, the process's private bytes and GDI
// objects, and a Load of a generated folder through the core's scan.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/form1.h"

namespace bench {

// --- time and figures ---------------------------------------------------------------------------

// Seconds since an arbitrary start, from the performance counter.
double Now();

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

// Prints the rows as a table with both ratios (of the medians and of the minima); the goal is
// judged on the ratio of the medians. Returns true when every goal holds.
bool PrintTable(const std::string& title, const std::string& baselineName,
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

// --repeats N and --budget S from the command line.
Repeats ParseRepeats(int argc, char** argv, int defaultRepeats);

// A header line and a rule of the same width.
void PrintHeading(const std::string& title);

// "12.3 ms", "1.23 s".
std::string Millis(double seconds);
std::string MiB(double bytes);

// --- the application ----------------------------------------------------------------------------

// The number of times Form1->Beep was called and the time of the last call.
struct BeepLog {
  int count = 0;
  double at = 0;
};
BeepLog& Beeps();
// The texts of the message boxes the program asked to show (each answered with Yes).
std::vector<std::u16string>& Messages();

// Answers every message box with Yes, creates and shows the main window with the program's own
// code; only the folder dialog (it returns `FolderChoice()`) and the beep (it is counted) are
// stood in for. Returns nullptr when the application ended during start-up.
TForm1* CreateMainWindow();
std::u16string& FolderChoice();

// Lets the window handle what is queued.
void Pump();

// --- the process --------------------------------------------------------------------------------

// PROCESS_MEMORY_COUNTERS_EX::PrivateUsage; where the system leaves it 0 (Wine), PagefileUsage,
// which Windows reports as the same commit charge and Wine as the process's anonymous memory.
std::size_t PrivateBytes();
const char* PrivateBytesSource();

// GDI objects of the process: GetGuiResources where the system has it; where it answers 0 (Wine),
// the used entries of the process's GDI handle table. `source` names where the figure came from.
long GdiObjects(std::string* source = nullptr);

// --- rows ---------------------------------------------------------------------------------------

// The name of generated entry `index` (from 0): 21 to 26 code units, of four stems and five
// extensions, like the names of a folder of documents and pictures.
std::u16string GeneratedName(std::size_t index);

// The size of generated entry `index`: every size class in turn (none, B, KB, MB, GB).
std::uint64_t GeneratedSize(std::size_t index);

struct FillResult {
  double seconds = 0;         // BeginUpdate to EndUpdate
  std::size_t rows = 0;       // rows added
  std::size_t textBytes = 0;  // UTF-16 code units of every row and label, times 2
};

// Lists a generated folder of `count` files through the program's own TForm1::ScanFolder (the
// form's options, the core's scan, the program's sink, redraw off), over an in-memory enumeration
// and size lookup instead of the file system. The list must be empty, as Load leaves it before the
// scan. When `rows` is given, every line is kept there too (read after the timed part).
FillResult FillLikeLoad(TForm1& form, std::size_t count,
                        std::vector<std::u16string>* rows = nullptr);

// The whole Load of the same generated folder through TForm1::ListFolder (list emptied, scan,
// label, beep), with the Load's feedback (wait cursor, liveness, progress, Esc) on or off.
// Returns its seconds.
double LoadGenerated(TForm1& form, std::size_t count, bool feedback);

// The user's decimal separator, as the program reads it.
std::u16string UserDecimalSeparator();

// Narrow text of a UTF-16 text made of ASCII.
std::string Narrow(std::u16string_view text);

inline const wchar_t* W(const std::u16string& s) {
  return reinterpret_cast<const wchar_t*>(s.c_str());
}

}  // namespace bench
