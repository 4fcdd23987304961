// One Load as the benchmarks time it: started (a click on "Wczytaj", or ListFolder with any
// enumeration), the window's messages handled until it ends, timed from the start to its beep;
// and the check that it listed what it had to: every row with its label, one beep, no message
// box. A run that fails the check counts against its goal, whatever its time.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

#include "app/form1.h"
#include "list_fill.h"

namespace bench {

struct TimedLoad {
  double seconds = 0;           // from the start to the beep; 0 when none came
  long long startedAt = 0;      // performance-counter ticks
  long long startReturned = 0;  // when the call that started it returned
  bool ended = false;           // the Load ended within the limit
  int rows = 0;
  int labels = 0;
  int beeps = 0;
  std::size_t boxes = 0;  // message boxes shown during it
  Paints paints;          // rows painted from the start to the end
  double windowCpu = 0;   // processor seconds of the window's thread from the start to the end
  double processCpu = 0;  // of the whole process (the Load's threads too)
};

// Processor seconds used so far by the calling thread, and by the process.
double ThreadCpuSeconds();
double ProcessCpuSeconds();

// Threads of this process now, and a wait of at most `ms` until they are no more than `count`
// (the Load's threads end on their own once it has ended); true when they are.
int ProcessThreads();
bool WaitForThreads(int count, DWORD ms);

// Starts a Load with `start`, lets the window handle its messages until the Load has ended (at
// most `limitMs`) and what its end queued, and tells how it went.
TimedLoad TimeLoad(TForm1& form, const std::function<void()>& start, DWORD limitMs = 1800000);
// A click on "Wczytaj": the benchmark's BrowseForFolder answers the dialog.
TimedLoad ClickLoad(TForm1& form);

// Empty when the Load listed exactly the generated folder of `count` files (rows in its order,
// each with its label), beeped once and showed no message box; otherwise what was wrong.
std::string CheckGenerated(TForm1& form, const TimedLoad& load, std::size_t count);
// The same for a folder made by MakeFolder with `files` files, listed in any order: every file
// once, each with the label of its size.
std::string CheckFolder(TForm1& form, const TimedLoad& load, int files);

// Rows painted during a Load, and the most it may paint: two screens per second of the Load, and
// never less than two screens (one painted as it fills, one when the scroll bar comes). A Load
// that painted no row at all did not show its rows: that does not hold either.
struct PaintFigures {
  int painted = 0;
  int again = 0;  // of them, rows painted once more
  int listedAtFirst = 0;
  int allowed = 0;
  double screensPerSecond = 0;
  bool Holds() const { return painted > 0 && painted <= allowed; }
};
PaintFigures PaintsOf(const TimedLoad& load, int visibleRows);
inline constexpr double kScreensPerSecond = 2.0;
inline constexpr double kLeastScreens = 3.0;

}  // namespace bench
