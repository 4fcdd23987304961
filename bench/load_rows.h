// The Load's benchmarks without a disk, over generated folders: a million rows (the memory they
// take, the rows painted while they come, the scroll to the end, the window's answers meanwhile,
// against the same lines added to a bare list box), the cost of the Load's feedback, and a share
// whose every lookup waits a millisecond.
#pragma once

#include <cstddef>

#include "app/form1.h"
#include "bench_support.h"

namespace bench {

// The Loads run with `settings` (the program's own unless the command line asks for others).
Verdict RowsBenchmarks(TForm1& form, std::size_t rows, const Repeats& repeats,
                       const spisator::core::LoadSettings& settings);

// The window's longest wait during Loads of `rows` generated rows, with a normal-priority thread
// busy on every processor beside them and without, the Load's threads at the program's lowered
// priority and at normal priority: is the lowered priority still needed?
Verdict BusyMachine(TForm1& form, std::size_t rows, const Repeats& repeats, int watchPriority);

// A generated folder of `files` files on a UNC path, each lookup waiting 1 ms: the Load with the
// lookups in flight that the lookup asks for against one lookup at a time.
Verdict ShareBenchmark(TForm1& form, std::size_t files, const Repeats& repeats);

}  // namespace bench
