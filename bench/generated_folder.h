// A folder that exists only in memory: its entries' names and sizes are made from their index,
// and the program's own scan and Load read it through the core's enumeration and size lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/form1.h"

namespace bench {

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
// form's options, the core's scan, the program's sink, redraw off). The list must be empty, as
// Load leaves it before the scan. When `rows` is given, every line is kept there too (read after
// the timed part).
FillResult FillLikeLoad(TForm1& form, std::size_t count,
                        std::vector<std::u16string>* rows = nullptr);

// The whole Load of the same generated folder through TForm1::ListFolder (list emptied, scan,
// label, beep), with the Load's feedback (wait cursor, liveness, progress, Esc) on or off.
// Returns its seconds.
double LoadGenerated(TForm1& form, std::size_t count, bool feedback);

}  // namespace bench
