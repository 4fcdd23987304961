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

#include "bench_support.h"
#include "core/highlight.h"
#include "core/size_label.h"

namespace {

using bench::Millis;
using bench::Now;

constexpr int kRows = 12;
constexpr int kHighlight = 3;  // "Wyróżnij  pliki w MB"

struct Screen {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ original = nullptr;
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int rowHeight = 0;

  RECT Row(int i) const { return RECT{0, i * rowHeight, width, (i + 1) * rowHeight}; }
  void Clear() const {
    for (int i = 0; i < width * height; ++i) pixels[i] = 0x00808080;
  }
  // Pixels near the badge green (0, 220, 0) and the highlight red (220, 0, 0).
  void CountColours(int& green, int& red) const {
    green = red = 0;
    for (int i = 0; i < width * height; ++i) {
      const int b = static_cast<int>(pixels[i] & 0xFF);
      const int g = static_cast<int>((pixels[i] >> 8) & 0xFF);
      const int r = static_cast<int>((pixels[i] >> 16) & 0xFF);
      if (g > 150 && r < 90 && b < 90) ++green;
      if (r > 150 && g < 90 && b < 90) ++red;
    }
  }
};

Screen MakeScreen(int width, int rowHeight) {
  Screen screen;
  screen.width = width;
  screen.rowHeight = rowHeight;
  screen.height = rowHeight * kRows;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -screen.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  screen.dc = ::CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  screen.bitmap = ::CreateDIBSection(screen.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  screen.pixels = static_cast<std::uint32_t*>(bits);
  screen.original = ::SelectObject(screen.dc, screen.bitmap);
  return screen;
}

void FreeScreen(Screen& screen) {
  ::SelectObject(screen.dc, screen.original);
  ::DeleteObject(screen.bitmap);
  ::DeleteDC(screen.dc);
}

void ProgramScreen(TForm1& form, const Screen& screen) {
  for (int i = 0; i < kRows; ++i) {
    const RECT r = screen.Row(i);
    form.ListBox1.PaintItem(screen.dc, i, ui::TRect{r.left, r.top, r.right, r.bottom}, 0);
  }
}

// The plain way: two fonts and a brush made once, the texts in memory.
struct Plain {
  HFONT bold = nullptr;
  HFONT small = nullptr;
  HBRUSH background = nullptr;
  std::vector<std::u16string> lines;
  std::vector<std::u16string> labels;
  std::vector<COLORREF> labelColours;
  int dpi = 96;

  int Px(int design) const { return ::MulDiv(design, dpi, 96); }
};

void PlainScreen(const Plain& plain, const Screen& screen) {
  HDC dc = screen.dc;
  const HGDIOBJ font = ::SelectObject(dc, plain.bold);
  ::SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < kRows; ++i) {
    const RECT row = screen.Row(i);
    ::FillRect(dc, &row, plain.background);
    ::SelectObject(dc, plain.bold);
    ::SetTextColor(dc, RGB(0, 0, 0));
    RECT line{row.left + plain.Px(10), row.top + plain.Px(8), row.right - plain.Px(83), row.bottom};
    const std::u16string& text = plain.lines[static_cast<std::size_t>(i)];
    ::DrawTextW(dc, bench::W(text), static_cast<int>(text.size()), &line,
                DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, plain.small);
    ::SetTextColor(dc, plain.labelColours[static_cast<std::size_t>(i)]);
    RECT badge{row.right - plain.Px(80), row.top + plain.Px(9), row.right, row.bottom};
    const std::u16string& label = plain.labels[static_cast<std::size_t>(i)];
    ::DrawTextW(dc, bench::W(label), static_cast<int>(label.size()), &badge,
                DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  }
  ::SelectObject(dc, font);
}

HFONT MakeFont(int height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::wcscpy(lf.lfFaceName, L"Tahoma");
  return ::CreateFontIndirectW(&lf);
}

}  // namespace

int main(int argc, char** argv) {
  int screens = 2000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--screens" && i + 1 < argc) screens = std::atoi(argv[++i]);
  }
  const bench::Repeats repeats = bench::ParseRepeats(argc, argv, 5);

  ui::TApplication application;
  application.Initialize();
  TForm1* form = bench::CreateMainWindow();
  if (form == nullptr) return 1;

  bench::PrintHeading("Painting a screen of " + std::to_string(kRows) + " rows into a memory DIB");

  // The GDI counter itself, checked: ten brushes made and deleted.
  std::string source;
  const long gdiStart = bench::GdiObjects(&source);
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
  form->SizeLabels->Clear();
  Plain plain;
  const std::u16string separator = bench::UserDecimalSeparator();
  for (int i = 0; i < kRows; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const std::u16string line = bench::GeneratedName(index);
    const std::u16string label =
        spisator::core::FormatSizeLabel(bench::GeneratedSize(index), separator);
    form->ListBox1.Items.Add(line);
    form->SizeLabels->Add(label);
    plain.lines.push_back(line);
    plain.labels.push_back(label);
    plain.labelColours.push_back(
        spisator::core::MatchesHighlight(label, kHighlight) ? RGB(220, 0, 0) : RGB(0, 220, 0));
  }
  form->ComboBox1.SetItemIndex(kHighlight);
  bench::Pump();

  HWND list = form->ListBox1.Handle();
  RECT client;
  ::GetClientRect(list, &client);
  const int rowHeight = static_cast<int>(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  plain.dpi = static_cast<int>(::GetDpiForWindow(list));
  if (plain.dpi == 0) plain.dpi = 96;
  plain.bold = MakeFont(::MulDiv(-11, plain.dpi, 96));
  plain.small = MakeFont(-::MulDiv(7, plain.dpi, 72));
  plain.background = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
  Screen screen = MakeScreen(client.right - client.left, rowHeight);
  std::printf("Rows of %d x %d pixels at %d DPI; labels:", screen.width, rowHeight, plain.dpi);
  for (const std::u16string& label : plain.labels) std::printf(" %s", bench::Narrow(label).c_str());
  std::printf("\n");

  // The first screen of each makes what they keep (the form's font cache, the DIB's state).
  const long gdiBeforeFirst = bench::GdiObjects();
  screen.Clear();
  ProgramScreen(*form, screen);
  int programGreen = 0, programRed = 0;
  screen.CountColours(programGreen, programRed);
  screen.Clear();
  PlainScreen(plain, screen);
  int plainGreen = 0, plainRed = 0;
  screen.CountColours(plainGreen, plainRed);
  const long gdiBefore = bench::GdiObjects();

  std::vector<double> program, baseline;
  double spent = 0;
  while (repeats.Another(static_cast<int>(program.size()), spent)) {
    double start = Now();
    for (int s = 0; s < screens; ++s) ProgramScreen(*form, screen);
    ::GdiFlush();
    spent += Now() - start;
    program.push_back((Now() - start) / screens);

    start = Now();
    for (int s = 0; s < screens; ++s) PlainScreen(plain, screen);
    ::GdiFlush();
    baseline.push_back((Now() - start) / screens);
  }
  const long gdiAfter = bench::GdiObjects();

  const bool holds =
      bench::PrintTable("One screen of " + std::to_string(kRows) + " rows, time per screen (" +
                            std::to_string(screens) + " screens a run)",
                        "FillRect + DrawTextW x2 per row, two fonts made once",
                        {{"ListBox1.PaintItem x 12", program, baseline, 2.0}});
  std::printf("Pixels of the first screen: program %d green, %d red; plain %d green, %d red\n",
              programGreen, programRed, plainGreen, plainRed);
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
  std::size_t sum = 0;
  HDC dc = screen.dc;
  const RECT row0 = screen.Row(0);
  // The same message to list boxes of our own: one bare, one with a do-nothing subclass.
  const auto makeList = [] {
    HWND made = ::CreateWindowExW(0, L"LISTBOX", L"", WS_POPUP | LBS_HASSTRINGS, 0, 0, 100, 100,
                                  nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    for (int i = 0; i < kRows; ++i)
      ::SendMessageW(made, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"scan_page_0000001.txt"));
    return made;
  };
  HWND bareList = makeList();
  HWND subclassedList = makeList();
  const SUBCLASSPROC passOn = [](HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR) {
    return ::DefSubclassProc(window, msg, wParam, lParam);
  };
  ::SetWindowSubclass(subclassedList, passOn, 1, 0);
  ::SetPropW(bareList, L"BenchProperty", bareList);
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
         ui::TFont font = form->Font;
         font.Style = ui::fsBold;
         sum += reinterpret_cast<std::uintptr_t>(form->Fonts().Get(font, plain.dpi)) & 1;
         font.SetSize(7);
         sum += reinterpret_cast<std::uintptr_t>(form->Fonts().Get(font, plain.dpi)) & 1;
       })},
      {"SelectObject x 2 (bold, small)", perScreen([&](int) {
         ::SelectObject(dc, plain.small);
         ::SelectObject(dc, plain.bold);
       })},
      {"ExtTextOutW ETO_OPAQUE, no text (the fill)", perScreen([&](int) {
         ::SetBkColor(dc, RGB(255, 255, 255));
         ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &row0, nullptr, 0, nullptr);
       })},
      {"FillRect with a brush", perScreen([&](int) { ::FillRect(dc, &row0, plain.background); })},
      {"ExtTextOutW line, ETO_CLIPPED|ETO_OPAQUE", perScreen([&](int i) {
         ::SelectObject(dc, plain.bold);
         const std::u16string& text = plain.lines[static_cast<std::size_t>(i)];
         RECT r = row0;
         r.right -= 83;
         ::ExtTextOutW(dc, 10, 8, ETO_CLIPPED | ETO_OPAQUE, &r, bench::W(text),
                       static_cast<UINT>(text.size()), nullptr);
       })},
      {"DrawTextW line", perScreen([&](int i) {
         ::SelectObject(dc, plain.bold);
         const std::u16string& text = plain.lines[static_cast<std::size_t>(i)];
         RECT r{10, 8, row0.right - 83, row0.bottom};
         ::DrawTextW(dc, bench::W(text), static_cast<int>(text.size()), &r,
                     DT_SINGLELINE | DT_NOPREFIX);
       })},
      {"ExtTextOutW label, opaque cells", perScreen([&](int i) {
         ::SelectObject(dc, plain.small);
         ::SetBkMode(dc, OPAQUE);
         const std::u16string& text = plain.labels[static_cast<std::size_t>(i)];
         ::ExtTextOutW(dc, row0.right - 80, 9, 0, nullptr, bench::W(text),
                       static_cast<UINT>(text.size()), nullptr);
         ::SetBkMode(dc, TRANSPARENT);
       })},
      {"PaintItem of row -1 (canvas set-up and fill only)", perScreen([&](int) {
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

  FreeScreen(screen);
  ::DeleteObject(plain.bold);
  ::DeleteObject(plain.small);
  ::DeleteObject(plain.background);
  std::printf("\npaint_bench: %s\n", holds && painted && gdiAfter == gdiBefore
                                         ? "every goal holds"
                                         : "a goal does not hold");
  std::fflush(stdout);
  return 0;
}
