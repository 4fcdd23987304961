// Painting a screen of rows through the program's painter (TListBox::PaintItem, what WM_DRAWITEM
// does) into a memory DIB, against plain DrawTextW calls with fonts chosen once; and the GDI
// objects of the process before and after.
//
//   paint_bench.exe [--repeats N] [--budget S] [--screens N]
//   --repeats   runs of each measurement (5)
//   --budget    no further run once the program's runs took S seconds (300)
//   --screens   screens painted in a run (2,000)
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <utility>
#include <string>
#include <vector>

#include "app_harness.h"
#include "bench_support.h"
#include "bitmap.h"
#include "clock.h"
#include "generated_folder.h"
#include "listing/file_system.h"
#include "core/highlight.h"
#include "core/size_label.h"
#include "ui/handle.h"
#include "ui/text_convert.h"

namespace {

using bench::Millis;
using test::Now;

// The row name "ListBox1.PaintItem x 12" and the step heading's "12 calls" spell this number out,
// so they change with it.
constexpr int kRows = 12;
// The same index goes to MatchesHighlight for the plain colours and to ComboBox1 for the
// program's, so both painters draw the same labels red.
constexpr int kHighlight = 3;  // "Wyróżnij  pliki w MB"

// A screen of kRows rows, painted into a DIB.
class Screen {
 public:
  // The bitmap is exactly kRows rows high, so the rectangles of Row(0) to Row(11) tile it without
  // a gap: with rows of 17 pixels, Row(2) spans y 34 up to, but not including, 51.
  Screen(int width, int rowHeight) : bitmap_(width, rowHeight * kRows), rowHeight_(rowHeight) {}

  HDC Dc() const { return bitmap_.Dc(); }
  int Width() const { return bitmap_.Width(); }
  RECT Row(int i) const { return RECT{0, i * rowHeight_, Width(), (i + 1) * rowHeight_}; }
  // The three channels of this grey are equal at 128, so a cleared pixel passes neither test of
  // CountColours, and what is counted afterwards was painted since.
  void Clear() { bitmap_.Fill(RGB(128, 128, 128)); }
  // Pixels near the badge green (0, 220, 0) and the highlight red (220, 0, 0).
  void CountColours(int& green, int& red) const {
    green = red = 0;
    for (int y = 0; y < bitmap_.Height(); ++y)
      for (int x = 0; x < bitmap_.Width(); ++x) {
        const COLORREF pixel = bitmap_.At(x, y);
        const int r = GetRValue(pixel), g = GetGValue(pixel), b = GetBValue(pixel);
        // The limits leave room for smoothed glyph edges but not for faint ones: (0, 220, 0) mixed
        // half and half with white is about (127, 237, 127) and is not counted. No pixel counts
        // twice, because green needs r below 90 and red needs r above 150.
        if (g > 150 && r < 90 && b < 90) ++green;
        if (r > 150 && g < 90 && b < 90) ++red;
      }
  }

 private:
  test::Bitmap bitmap_;
  int rowHeight_;
};

// Expects ListBox1 and SizeLabels to hold at least kRows entries already. It calls the painter
// directly, with no window message in between, so the time measured is the painter's own.
void ProgramScreen(TForm1& form, const Screen& screen) {
  for (int i = 0; i < kRows; ++i) {
    const RECT r = screen.Row(i);
    form.ListBox1.PaintItem(screen.Dc(), i, ui::TRect{r.left, r.top, r.right, r.bottom}, 0);
  }
}

// The plain way: two fonts and a brush made once, the texts in memory.
struct Plain {
  ui::UniqueFont bold;
  ui::UniqueFont small;
  ui::UniqueBrush background;
  std::vector<std::u16string> lines;
  std::vector<std::u16string> labels;
  std::vector<COLORREF> labelColours;
  // At 96, Px returns its argument unchanged. main sets the list's real DPI before the first
  // PlainScreen.
  int dpi = 96;

  // MulDiv rounds to the nearest pixel, where integer division would cut: 83 at 120 DPI is 103.75
  // and becomes 104.
  int Px(int design) const { return ::MulDiv(design, dpi, 96); }
};

// Does the same visible work as the painter with everything looked up beforehand. The font found
// in the DC is selected again at the end, so neither of plain's fonts stays selected; the
// background mode and text colour stay as set here.
void PlainScreen(const Plain& plain, const Screen& screen) {
  HDC dc = screen.Dc();
  const HGDIOBJ font = ::SelectObject(dc, plain.bold.get());
  ::SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < kRows; ++i) {
    const RECT row = screen.Row(i);
    ::FillRect(dc, &row, plain.background.get());
    ::SelectObject(dc, plain.bold.get());
    ::SetTextColor(dc, RGB(0, 0, 0));
    // The text ends 3 design pixels before the badge begins: in a row 400 pixels wide at 96 DPI it
    // may use x 10 to 317, and the badge starts at 320. Without DT_NOCLIP a long name is cut at
    // that edge and can't run under the label.
    RECT line{row.left + plain.Px(10), row.top + plain.Px(8), row.right - plain.Px(83), row.bottom};
    const std::u16string& text = plain.lines[static_cast<std::size_t>(i)];
    ::DrawTextW(dc, ui::Wide(text), static_cast<int>(text.size()), &line,
                DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, plain.small.get());
    ::SetTextColor(dc, plain.labelColours[static_cast<std::size_t>(i)]);
    // DT_NOCLIP lets a wide label run past this rectangle and spares GDI the clipping; only the
    // edge of the bitmap cuts it.
    RECT badge{row.right - plain.Px(80), row.top + plain.Px(9), row.right, row.bottom};
    const std::u16string& label = plain.labels[static_cast<std::size_t>(i)];
    ::DrawTextW(dc, ui::Wide(label), static_cast<int>(label.size()), &badge,
                DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  }
  ::SelectObject(dc, font);
}

// A negative height asks for that character height, a positive one for the height of the whole
// cell, so callers pass negative values. The weight is fixed, so the small label font is bold too.
ui::UniqueFont MakeFont(int height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::wcscpy(lf.lfFaceName, L"Tahoma");
  return ui::UniqueFont(::CreateFontIndirectW(&lf));
}

}  // namespace

int main(int argc, char** argv) {
  bench::BenchProgram run("paint_bench", argc, argv, 5);
  const int screens = static_cast<int>(run.Number("--screens", 2000));
  const bench::Repeats& repeats = run.repeats();
  TForm1* form = run.StartMainWindow();
  if (form == nullptr) return bench::BenchProgram::kCouldNotRun;

  bench::PrintHeading("Painting a screen of " + std::to_string(kRows) + " rows into a memory DIB");

  // The GDI counter itself, checked: ten brushes made and deleted.
  std::string source;
  const long gdiStart = bench::GdiObjects(&source);
  // "No growth" at the end means something only if the counter sees GDI objects at all. A working
  // counter prints +10 here and +0 after the deletes; the result is printed for the reader and
  // does not enter the verdict.
  HBRUSH probes[10];
  for (HBRUSH& probe : probes) probe = ::CreateSolidBrush(RGB(1, 2, 3));
  const long gdiProbes = bench::GdiObjects();
  for (HBRUSH probe : probes) ::DeleteObject(probe);
  const long gdiAfterProbes = bench::GdiObjects();
  std::printf(
      "GDI objects from %s: %ld; +%ld after creating 10 brushes, %+ld after deleting them\n",
      source.c_str(), gdiStart, gdiProbes - gdiStart, gdiAfterProbes - gdiStart);

  // Rows with labels of every class; combo item 3 draws the MB labels red.
  form->ListBox1.Items.Clear();
  // SizeLabels runs parallel to the list, label i belonging to row i, so both are emptied together
  // and filled in the same loop.
  form->SizeLabels->Clear();
  Plain plain;
  const std::u16string separator = UserDecimalSeparator();
  for (int i = 0; i < kRows; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const std::u16string line = bench::GeneratedName(index);
    const std::u16string label =
        spisator::core::FormatSizeLabel(bench::GeneratedSize(index), separator);
    form->ListBox1.Items.Add(line);
    form->SizeLabels->Add(label);
    plain.lines.push_back(line);
    plain.labels.push_back(label);
    // The colour is decided here with the program's own rule, so the timed plain loop only reads
    // it, and both painters agree on which labels are red.
    plain.labelColours.push_back(
        spisator::core::MatchesHighlight(label, kHighlight) ? RGB(220, 0, 0) : RGB(0, 220, 0));
  }
  form->ComboBox1.SetItemIndex(kHighlight);
  test::Pump();

  HWND list = form->ListBox1.Handle();
  RECT client;
  ::GetClientRect(list, &client);
  const int rowHeight = static_cast<int>(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  plain.dpi = static_cast<int>(::GetDpiForWindow(list));
  // GetDpiForWindow returns 0 on failure, and a DPI of 0 would turn every distance from Px and
  // both font heights into 0.
  if (plain.dpi == 0) plain.dpi = 96;
  // An 11 pixel font at 96 DPI, scaled with the DPI: at 120 it is -13.75, rounded to -14.
  plain.bold = MakeFont(::MulDiv(-11, plain.dpi, 96));
  // This size is in points, 72 to the inch, hence the other divisor: 7 points at 96 DPI are 9.33
  // pixels, giving a height of -9.
  plain.small = MakeFont(-::MulDiv(7, plain.dpi, 72));
  plain.background.reset(::CreateSolidBrush(::GetSysColor(COLOR_WINDOW)));
  // Declared after plain and therefore destroyed before it. The steps further down leave a font of
  // plain selected in this DC, so the fonts must outlive the screen.
  Screen screen(client.right - client.left, rowHeight);
  std::printf("Rows of %d x %d pixels at %d DPI; labels:", screen.Width(), rowHeight, plain.dpi);
  for (const std::u16string& label : plain.labels) std::printf(" %s", bench::Narrow(label).c_str());
  std::printf("\n");

  // The first screen of each makes what they keep (the form's font cache, the DIB's state).
  const long gdiBeforeFirst = bench::GdiObjects();
  screen.Clear();
  ProgramScreen(*form, screen);
  int programGreen = 0, programRed = 0;
  screen.CountColours(programGreen, programRed);
  // Wiped between the two painters, or the program's badges would be counted as the plain ones.
  screen.Clear();
  PlainScreen(plain, screen);
  int plainGreen = 0, plainRed = 0;
  screen.CountColours(plainGreen, plainRed);
  // Read after one screen of each painter, so fonts that are made once and kept are already in the
  // number. Whatever is added by gdiAfter comes from repeated painting.
  const long gdiBefore = bench::GdiObjects();

  std::vector<double> program, baseline;
  double spent = 0;
  // Both painters run in every pass, so a slow spell of the machine touches both and they end with
  // equally many runs. Only the program's time counts against the budget.
  while (repeats.Another(static_cast<int>(program.size()), spent)) {
    double start = Now();
    // GDI may queue drawing calls in a batch. The GdiFlush after the loop makes the queued ones
    // run before the clock is read; without it part of the work would fall into the next
    // measurement.
    for (int s = 0; s < screens; ++s) ProgramScreen(*form, screen);
    ::GdiFlush();
    spent += Now() - start;
    program.push_back((Now() - start) / screens);

    start = Now();
    for (int s = 0; s < screens; ++s) PlainScreen(plain, screen);
    ::GdiFlush();
    baseline.push_back((Now() - start) / screens);
  }
  // Taken before the steps below, so their list boxes and drawing can't disturb the comparison
  // with gdiBefore.
  const long gdiAfter = bench::GdiObjects();

  // The 2.0 is the row's goal, in the place where share_bench puts its 0.25: the program may take
  // up to twice the plain time.
  const bench::Verdict table =
      bench::PrintTable("One screen of " + std::to_string(kRows) + " rows, time per screen (" +
                            std::to_string(screens) + " screens a run)",
                        "FillRect + DrawTextW x2 per row, two fonts made once",
                        {{"ListBox1.PaintItem x 12", program, baseline, 2.0}});
  std::printf("Pixels of the first screen: program %d green, %d red; plain %d green, %d red\n",
              programGreen, programRed, plainGreen, plainRed);
  // Both colours are required, since green alone would mean that the highlight never reached the
  // painter. This also keeps a painter that draws nothing from winning on speed.
  const bool painted = programGreen > 0 && programRed > 0;
  std::printf("The program painted green and red badges: %s\n", painted ? "yes" : "NO");
  std::printf(
      "GDI objects: %ld before the first screen, %ld after it (%+ld, the kept fonts), %ld "
      "after %d more screens of each (%+ld): %s\n",
      gdiBeforeFirst, gdiBefore, gdiBefore - gdiBeforeFirst, gdiAfter,
      static_cast<int>(program.size()) * screens, gdiAfter - gdiBefore,
      gdiAfter == gdiBefore ? "no growth" : "GROWTH");
  std::printf("Font cache of the form: %zu fonts\n", form->Fonts().Size());

  // Where the painter's time goes: each step of a row alone, 12 times a screen.
  const int stepScreens = std::min(screens, 500);
  std::printf(
      "\nSteps of the painter, each alone, per screen (12 calls; median of 3 runs of %d "
      "screens)\n",
      stepScreens);
  // Times one step for all rows of stepScreens screens and returns the median seconds per screen.
  // With 500 screens a run makes 6,000 calls, and the run's time is divided by 500, so a figure
  // stands for 12 calls. The step receives the row index, 0 to 11.
  const auto perScreen = [&](auto&& step) {
    std::vector<double> t;
    for (int r = 0; r < 3; ++r) {
      const double start = Now();
      for (int s = 0; s < stepScreens; ++s)
        for (int i = 0; i < kRows; ++i) step(i);
      ::GdiFlush();
      t.push_back((Now() - start) / stepScreens);
    }
    return bench::Summarize(t).median;
  };
  std::u16string buffer;
  // Each step that returns a value adds it here, and the sum is printed at the end, so the
  // compiler can't drop the calls as unused.
  std::size_t sum = 0;
  HDC dc = screen.Dc();
  const RECT row0 = screen.Row(0);
  // The same message to list boxes of our own: one bare, one with a do-nothing subclass.
  const auto makeList = [] {
    // Without WS_VISIBLE the popup never shows, and it needs no parent. LBS_HASSTRINGS makes the
    // box keep the strings itself.
    HWND made = ::CreateWindowExW(0, L"LISTBOX", L"", WS_POPUP | LBS_HASSTRINGS, 0, 0, 100, 100,
                                  nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    // As many strings as rows, so each index a step passes is valid; LB_GETTEXTLEN answers LB_ERR
    // for one beyond the end.
    for (int i = 0; i < kRows; ++i)
      ::SendMessageW(made, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"scan_page_0000001.txt"));
    return made;
  };
  HWND bareList = makeList();
  HWND subclassedList = makeList();
  // The pointer is kept in a variable because RemoveWindowSubclass finds the subclass by the same
  // procedure and id, here 1.
  const SUBCLASSPROC passOn = [](HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR) {
    return ::DefSubclassProc(window, msg, wParam, lParam);
  };
  ::SetWindowSubclass(subclassedList, passOn, 1, 0);
  ::SetPropW(bareList, L"BenchProperty", bareList);
  // The measuring happens while this list is built. Braced initializers are evaluated in the order
  // written, so the steps run from top to bottom and may inherit DC state: the opaque line step
  // fills with the white that the fill step set. The first three entries differ only in the window
  // addressed, so their differences show the price of subclassing.
  const std::vector<std::pair<const char*, double>> steps = {
      {"LB_GETTEXTLEN to a bare list box of our own", perScreen([&](int i) {
         sum += static_cast<std::size_t>(
             ::SendMessageW(bareList, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
       })},
      {"LB_GETTEXTLEN to it with a do-nothing SetWindowSubclass", perScreen([&](int i) {
         sum += static_cast<std::size_t>(
             ::SendMessageW(subclassedList, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
       })},
      {"LB_GETTEXTLEN to ListBox1", perScreen([&](int i) {
         sum += static_cast<std::size_t>(
             ::SendMessageW(form->ListBox1.Handle(), LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
       })},
      {"GetPropW", perScreen([&](int) {
         // Only the lowest bit of the pointer is added, enough to make the result used.
         sum += reinterpret_cast<std::uintptr_t>(::GetPropW(bareList, L"BenchProperty")) & 1;
       })},
      {"ListBox1.Items.Read",
       perScreen([&](int i) { sum += form->ListBox1.Items.Read(i, buffer).size(); })},
      {"ComboBox1.ItemIndex (CB_GETCURSEL)",
       perScreen([&](int) { sum += static_cast<std::size_t>(form->ComboBox1.ItemIndex()); })},
      {"GetSysColor x 3", perScreen([&](int) {
         sum += ::GetSysColor(COLOR_WINDOWTEXT) + ::GetSysColor(COLOR_WINDOW) +
                ::GetSysColor(COLOR_HIGHLIGHT);
       })},
      {"GetDpiForWindow(list)",
       perScreen([&](int) { sum += ::GetDpiForWindow(form->ListBox1.Handle()); })},
      {"form FontCache::Get x 2", perScreen([&](int) {
         // A copy, so the changes of style and size below leave the form's own font alone. Copying
         // it is part of the time measured.
         ui::TFont font = form->Font;
         font.Style = ui::fsBold;
         sum += reinterpret_cast<std::uintptr_t>(form->Fonts().Get(font, plain.dpi)) & 1;
         font.SetSize(7);
         sum += reinterpret_cast<std::uintptr_t>(form->Fonts().Get(font, plain.dpi)) & 1;
       })},
      {"SelectObject x 2 (bold, small)", perScreen([&](int) {
         ::SelectObject(dc, plain.small.get());
         ::SelectObject(dc, plain.bold.get());
       })},
      {"ExtTextOutW ETO_OPAQUE, no text (the fill)", perScreen([&](int) {
         ::SetBkColor(dc, RGB(255, 255, 255));
         ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &row0, nullptr, 0, nullptr);
       })},
      {"FillRect with a brush",
       perScreen([&](int) { ::FillRect(dc, &row0, plain.background.get()); })},
      {"ExtTextOutW line, ETO_CLIPPED|ETO_OPAQUE", perScreen([&](int i) {
         ::SelectObject(dc, plain.bold.get());
         const std::u16string& text = plain.lines[static_cast<std::size_t>(i)];
         // The text changes with i but is drawn into the first row's place every time. One call
         // both fills this rectangle and clips the text to it.
         RECT r = row0;
         r.right -= 83;
         ::ExtTextOutW(dc, 10, 8, ETO_CLIPPED | ETO_OPAQUE, &r, ui::Wide(text),
                       static_cast<UINT>(text.size()), nullptr);
       })},
      {"DrawTextW line", perScreen([&](int i) {
         ::SelectObject(dc, plain.bold.get());
         const std::u16string& text = plain.lines[static_cast<std::size_t>(i)];
         RECT r{10, 8, row0.right - 83, row0.bottom};
         ::DrawTextW(dc, ui::Wide(text), static_cast<int>(text.size()), &r,
                     DT_SINGLELINE | DT_NOPREFIX);
       })},
      {"ExtTextOutW label, opaque cells", perScreen([&](int i) {
         ::SelectObject(dc, plain.small.get());
         ::SetBkMode(dc, OPAQUE);
         // Opaque mode paints the background of each character cell along with the text, so no
         // separate fill is needed. The mode goes back to transparent within the step, so later
         // steps don't inherit it.
         const std::u16string& text = plain.labels[static_cast<std::size_t>(i)];
         ::ExtTextOutW(dc, row0.right - 80, 9, 0, nullptr, ui::Wide(text),
                       static_cast<UINT>(text.size()), nullptr);
         ::SetBkMode(dc, TRANSPARENT);
       })},
      {"PaintItem of row -1 (canvas set-up and fill only)", perScreen([&](int) {
         // Windows sends item -1 in WM_DRAWITEM for an empty list box, so this is a row without
         // text or label.
         form->ListBox1.PaintItem(dc, -1, ui::TRect{row0.left, row0.top, row0.right, row0.bottom},
                                  0);
       })},
  };
  ::RemoveWindowSubclass(subclassedList, passOn, 1);
  ::RemovePropW(bareList, L"BenchProperty");
  ::DestroyWindow(bareList);
  ::DestroyWindow(subclassedList);
  for (const auto& [name, seconds] : steps)
    std::printf("  %-58s %10s\n", name, Millis(seconds).c_str());
  std::printf("  (checksum %zu)\n", sum % 10);

  // The step times are information only. The verdict is the worse of the table's and of the check
  // that both colours appeared and the GDI count stayed equal.
  return run.Finish(bench::Worst(table, bench::Holds(painted && gdiAfter == gdiBefore)));
}
