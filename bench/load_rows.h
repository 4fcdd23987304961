// The Load's two benchmarks without a disk: a million rows through the program's scan and sink
// (with the paints it causes, the scroll to the end and the memory it takes, against a bare list
// box), and the cost of the Load's feedback on the same generated folder.
#pragma once

#include <cstddef>

#include "app/form1.h"
#include "bench_support.h"

namespace bench {

// True when every goal holds.
bool RowsBenchmarks(TForm1& form, std::size_t rows, const Repeats& repeats);

}  // namespace bench
