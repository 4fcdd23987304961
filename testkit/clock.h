// The performance counter, for what tests and benchmarks time: in its own ticks (to pass between
// processes, as the watcher of a long Load does) and in seconds. Header-only, so that helper
// programs use it without linking anything.
#pragma once

#include <windows.h>

namespace test {

inline long long Ticks() {
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  return now.QuadPart;
}

inline double TicksToSeconds(long long ticks) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

inline double TicksToMs(long long ticks) { return 1000.0 * TicksToSeconds(ticks); }

// Seconds since an arbitrary start.
inline double Now() { return TicksToSeconds(Ticks()); }

}  // namespace test
