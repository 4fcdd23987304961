// What the Load benchmarks measure around ListBox1: the rows it paints, the same lines added to a
// bare list box of the same kind (the baseline of a fill), and an empty list to start from.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/form1.h"

namespace bench {

// Every row ListBox1 paints (its OnDrawItem, which WM_DRAWITEM runs) from CountPaintedRows on.
struct Paints {
  int rows = 0;           // rows painted since the last ResetPaints
  long long firstAt = 0;  // performance-counter ticks of the first of them; 0 none
  int listedAtFirst = 0;  // rows in the list when the first was painted
  int again = 0;          // rows painted once more: a repaint, not a row coming into view
  std::vector<bool> seen;
};
void CountPaintedRows(TForm1& form);
const Paints& PaintedRows();
void ResetPaints();

// Rows that fit in the list's client area: one screen.
int VisibleRows(TForm1& form);

// The list box alone: the same lines added to a hidden list box of the same kind, redraw off,
// its storage reserved in the program's doubling steps: under Wine, storage reserved a row at a
// time is no better than none (BENCHMARKS.md, "Figures that were in the code").
struct BareListRun {
  double seconds = 0;
  std::size_t growth = 0;  // private bytes
};
BareListRun BareListBox(const std::vector<std::u16string>& lines);

// An empty list and a new SizeLabels (Clear keeps its buffers), so that what the next Load
// takes shows in the private bytes. Returns the seconds that emptying the list took.
double EmptyList(TForm1& form);

}  // namespace bench
