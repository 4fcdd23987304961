#include "list_fill.h"

#include <windows.h>

#include <algorithm>

#include "app_harness.h"
#include "bench_support.h"
#include "clock.h"
#include "ui/text_convert.h"

namespace bench {

int& PaintedRows() {
  static int rows = 0;
  return rows;
}

void CountPaintedRows(TForm1& form) {
  ui::TDrawItemEvent original = form.ListBox1.OnDrawItem;
  form.ListBox1.OnDrawItem = [original](ui::TWinControl* control, int index, const ui::TRect& rect,
                                        unsigned state) {
    ++PaintedRows();
    original(control, index, rect, state);
  };
}

BareListRun BareListBox(const std::vector<std::u16string>& lines) {
  BareListRun run;
  HWND list = ::CreateWindowExW(
      0, L"LISTBOX", L"",
      WS_POPUP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL, 0, 0, 600,
      400, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  const std::size_t before = PrivateBytes();
  const double start = test::Now();
  ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  std::size_t reserved = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == reserved) {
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

void EmptyList(TForm1& form) {
  form.ListBox1.Items.Clear();
  form.SizeLabels = std::make_unique<ui::TStringList>();
  test::Pump();
}

}  // namespace bench
