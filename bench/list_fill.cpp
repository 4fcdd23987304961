/*
 * Counts the rows ListBox1 draws by wrapping its draw handler, and times filling a bare list box
 * and emptying the form's. The paint counts live in one object for the whole process, so
 * ResetPaints has to run between two measurements that should not add up.
 */
#include "list_fill.h"

#include <windows.h>

#include <algorithm>

#include "app_harness.h"
#include "bench_support.h"
#include "clock.h"
#include "ui/text_convert.h"

namespace bench {

namespace {

Paints& Painted() {
  static Paints paints;
  return paints;
}

}  // namespace

const Paints& PaintedRows() { return Painted(); }

void ResetPaints() { Painted() = Paints{}; }

void CountPaintedRows(TForm1& form) {
  // The handler in place is kept and called after counting. A second call for the same form would
  // wrap the first wrapper and count each row twice.
  ui::TDrawItemEvent original = form.ListBox1.OnDrawItem;
  TForm1* owner = &form;
  form.ListBox1.OnDrawItem = [original, owner](ui::TWinControl* control, int index,
                                               const ui::TRect& rect, unsigned state) {
    Paints& paints = Painted();
    if (paints.rows++ == 0) {
      paints.firstAt = test::Ticks();
      paints.listedAtFirst = owner->ListBox1.Items.Count();
    }
    // A negative index stands for no row: it counts in rows but cannot be marked as seen.
    if (index >= 0) {
      const auto row = static_cast<std::size_t>(index);
      if (row >= paints.seen.size()) paints.seen.resize(row + 1);
      if (paints.seen[row]) ++paints.again;
      paints.seen[row] = true;
    }
    original(control, index, rect, state);
  };
}

int VisibleRows(TForm1& form) {
  RECT client{};
  ::GetClientRect(form.ListBox1.Handle(), &client);
  const LRESULT height = ::SendMessageW(form.ListBox1.Handle(), LB_GETITEMHEIGHT, 0, 0);
  if (height <= 0 || height == LB_ERR) return 1;
  // The division drops a row that is only partly visible: 410 pixels at 16 a row give 25.
  return std::max(1, static_cast<int>((client.bottom - client.top) / height));
}

BareListRun BareListBox(const std::vector<std::u16string>& lines) {
  BareListRun run;
  HWND list = ::CreateWindowExW(
      0, L"LISTBOX", L"",
      WS_POPUP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL, 0, 0, 600,
      400, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  // Taken once the window exists, so the growth covers the rows and not the window.
  const std::size_t before = PrivateBytes();
  const double start = test::Now();
  ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  std::size_t reserved = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == reserved) {
      // Reserves 1024 rows at 0 and at 1024, then 2048 at 2048, doubling the total each time from
      // there.
      const std::size_t more = std::max<std::size_t>(i, 1024);
      ::SendMessageW(list, LB_INITSTORAGE, more, static_cast<LPARAM>(more * 64));
      reserved += more;
    }
    ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ui::Wide(lines[i])));
  }
  run.seconds = test::Now() - start;
  run.growth = PrivateBytes() - before;
  ::DestroyWindow(list);
  return run;
}

double EmptyList(TForm1& form) {
  const double start = test::Now();
  form.ListBox1.Items.Clear();
  // Stopped here so that neither replacing SizeLabels nor the messages pumped below are timed.
  const double seconds = test::Now() - start;
  form.SizeLabels = std::make_unique<ui::TStringList>();
  test::Pump();
  return seconds;
}

}  // namespace bench
