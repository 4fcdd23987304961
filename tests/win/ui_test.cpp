// Pieces of the UI layer whose rules the program relies on: the compact string list, the lines
// of a memo, a window kept inside a work area, the text of a window, the measure of a text, the
// rows of the list, the control hook and how errors of handlers are shown.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/app_fixture.h"
#include "support/in_a_child.h"
#include "core/text.h"
#include "resources.h"
#include "bitmap.h"
#include "clipboard.h"
#include "input.h"
#include "temp_folder.h"
#include "ui/accessibility.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/exception.h"
#include "ui/canvas.h"
#include "ui/form.h"
#include "ui/handle.h"
#include "ui/hint_window.h"
#include "ui/strings.h"
#include "ui/text_convert.h"
#include "ui/window.h"

namespace {

TEST(StringListTest, KeepsTextsInOrderAndReadsThemBack) {
  ui::TStringList list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Text(), u"");
  for (const char16_t* text : {u"N\\A", u"", u"1.50 (KB)", u"żółw 🐢"}) list.Add(text);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Get(0), u"N\\A");
  EXPECT_EQ(list.Get(1), u"");
  EXPECT_EQ(list.Get(2), u"1.50 (KB)");
  EXPECT_EQ(list.Get(3), u"żółw 🐢");
  EXPECT_EQ(list.Text(), u"N\\A\r\n\r\n1.50 (KB)\r\nżółw 🐢\r\n");
  EXPECT_THROW(list.Get(4), ui::Exception);
  EXPECT_THROW(list.Get(-1), ui::Exception);

  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  list.Add(u"again");
  EXPECT_EQ(list.Get(0), u"again");
}

TEST(StringListTest, AMillionShortLabelsCostLittleMoreThanTheirText) {
  ui::TStringList list;
  std::size_t codeUnits = 0;
  for (int i = 0; i < 1000000; ++i) {
    const std::u16string label = i % 2 ? u"512 (B)" : u"1.50 (KB)";
    codeUnits += label.size();
    list.Add(label);
  }
  EXPECT_EQ(list.Get(999999), u"512 (B)");
  EXPECT_LE(list.MemoryBytes(), 2 * codeUnits * sizeof(char16_t));
}

TEST(MemoLinesTest, CountsLinesAsTheUserSeesThem) {
  TForm1& form = test::Form();
  struct Case {
    const char* name;
    std::u16string text;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {"empty memo has no lines", u"", {}},
      {"one line", u"txt", {u"txt"}},
      {"a break at the end adds no line", u"txt\r\n", {u"txt"}},
      {"an empty line in between counts", u"txt\r\n\r\npdf", {u"txt", u"", u"pdf"}},
      {"a lone break is one empty line", u"\r\n", {u""}},
      {"blanks are kept", u" txt \r\npdf", {u" txt ", u"pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form.Memo1.SetCaption(c.text);
    EXPECT_EQ(form.Memo1.Lines.Count(), static_cast<int>(c.lines.size()));
    EXPECT_EQ(form.Memo1.Lines.Lines(), c.lines);
  }
  form.Memo1.SetCaption(u"");
}

TEST(MoveInsideTest, MovesTheLeastDistanceIntoTheArea) {
  // A 1300 x 700 frame against work areas with a taskbar on each side, and a second monitor left
  // of the primary one.
  struct Case {
    const char* name;
    RECT frame;
    RECT area;
    POINT expected;  // top-left corner afterwards
  };
  const Case cases[] = {
      {"inside stays", {310, 100, 1610, 800}, {0, 0, 1920, 1040}, {310, 100}},
      {"under a bottom taskbar", {310, 400, 1610, 1100}, {0, 0, 1920, 1040}, {310, 340}},
      {"above the top edge", {310, -15, 1610, 685}, {0, 0, 1920, 1040}, {310, 0}},
      {"under a top taskbar", {310, 10, 1610, 710}, {0, 40, 1920, 1080}, {310, 40}},
      {"under a left taskbar", {20, 100, 1320, 800}, {60, 0, 1920, 1080}, {60, 100}},
      {"past the right edge", {700, 100, 2000, 800}, {0, 0, 1920, 1080}, {620, 100}},
      {"taller than the area", {310, -15, 1610, 1109}, {0, 0, 1920, 1040}, {310, 0}},
      {"wider and taller than the area", {-50, -50, 1350, 750}, {0, 0, 1024, 728}, {0, 0}},
      {"on a monitor left of the primary",
       {-1300, 500, 0, 1200},
       {-1920, 0, 0, 1040},
       {-1300, 340}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RECT moved = ui::MoveInside(c.frame, c.area);
    EXPECT_EQ(moved.left, c.expected.x);
    EXPECT_EQ(moved.top, c.expected.y);
    EXPECT_EQ(moved.right - moved.left, c.frame.right - c.frame.left) << "the size stays";
    EXPECT_EQ(moved.bottom - moved.top, c.frame.bottom - c.frame.top);
  }
}

TEST(WindowTextTest, ReadsTheWholeTextOfAWindow) {
  struct Case {
    const char* name;
    std::u16string text;
  };
  const Case cases[] = {
      {"empty", u""},
      {"caption", u"Wczytaj"},
      {"Polish letters and a surrogate pair", u"Pokaż foldery 🐢"},
      {"line breaks kept", u"txt\r\npdf\r\n"},
      // Longer than any fixed buffer: the length is asked first.
      {"long text", std::u16string(5000, u'x') + u"end"},
  };
  const struct {
    const char* name;
    const wchar_t* className;
    DWORD style;
  } kinds[] = {{"static", L"STATIC", SS_LEFT},
               // Without word wrap: a 10-pixel edit would break the long text into 5000 lines.
               {"multi-line edit", L"EDIT", ES_MULTILINE | ES_AUTOHSCROLL}};
  for (const auto& kind : kinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " in a " << kind.name);
      const std::unique_ptr<HWND__, decltype(&::DestroyWindow)> window(
          ::CreateWindowExW(0, kind.className, ui::Wide(c.text), WS_POPUP | kind.style, 0, 0, 10,
                            10, nullptr, nullptr, nullptr, nullptr),
          &::DestroyWindow);
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(ui::WindowText(window.get()), c.text);
    }
  }
  EXPECT_EQ(ui::WindowText(nullptr), u"") << "no window has no text";
}

TEST(ResourceCountTest, CountersSeeWhatIsMadeAndFreed) {
  // The leak checks of the other tests rely on these counters moving.
  const long gdi = test::GdiObjects();
  ASSERT_GT(gdi, 0);
  std::vector<HBRUSH> brushes;
  for (int i = 0; i < 10; ++i) brushes.push_back(::CreateSolidBrush(RGB(i, 0, 0)));
  EXPECT_EQ(test::GdiObjects(), gdi + 10);
  for (HBRUSH brush : brushes) ::DeleteObject(brush);
  EXPECT_EQ(test::GdiObjects(), gdi);

  const unsigned long handles = test::KernelHandles();
  HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(test::KernelHandles(), handles + 1);
  ::CloseHandle(event);
  EXPECT_EQ(test::KernelHandles(), handles);

  // The first top-level window of a thread may bring a helper window (an input method's) along.
  ::DestroyWindow(::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                    nullptr, nullptr));
  const long windows = test::ThreadWindows();
  HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  nullptr, nullptr);
  EXPECT_EQ(test::ThreadWindows(), windows + 1);
  ::DestroyWindow(window);
  EXPECT_EQ(test::ThreadWindows(), windows);

  const std::size_t before = test::PrivateBytes();
  ASSERT_GT(before, 0u);
  std::vector<char> block(64 * 1024 * 1024, 1);
  EXPECT_GT(test::PrivateBytes(), before + 32 * 1024 * 1024) << static_cast<int>(block[12345]);
}

// --- the measure of a text -----------------------------------------------------------------------

// The label, the hint's sizes and the hint window measure through MeasureText: the text drawn
// as measured stays inside the measured size, and each format flag counts.
TEST(MeasureTextTest, ATextDrawnAsMeasuredFitsItsSize) {
  HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  const UINT plain = DT_LEFT | DT_NOPREFIX;
  const int line = ui::MeasureText(font, u"x", plain).cy;
  ASSERT_GT(line, 0);
  const auto width = [&](std::u16string_view text, UINT format) {
    return ui::MeasureText(font, text, format).cx;
  };
  EXPECT_EQ(ui::MeasureText(nullptr, u"Wstaw przed", plain).cx, width(u"Wstaw przed", plain))
      << "no font: the default GUI font";

  struct Case {
    const char* name;
    std::u16string text;
    UINT format;
    int maxWidth;
    int lines;
  };
  const Case cases[] = {
      {"one line", u"C:\\Dokumenty", plain, 0, 1},
      {"'&' as a character", u"C:\\R&D", plain, 0, 1},
      {"a line break", u"one\r\ntwo", plain, 0, 2},
      {"broken at the width", u"one two three four five six", plain | DT_WORDBREAK, 60, 3},
      {"room enough for one line", u"one two three four five six", plain | DT_WORDBREAK, 2000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SIZE size = ui::MeasureText(font, c.text, c.format, c.maxWidth);
    if (c.lines == 1) {
      EXPECT_EQ(size.cy, line);
    } else {
      EXPECT_GE(size.cy, c.lines * line);
    }
    if (c.maxWidth > 0) {
      EXPECT_LE(size.cx, c.maxWidth);
    }

    // Drawn into a bitmap with the same format, every pixel of ink lies inside the size.
    test::Bitmap drawn(size.cx + 40, size.cy + 40);
    drawn.Fill(RGB(255, 255, 255));
    {
      ui::SelectedObject select(drawn.Dc(), font);
      ::SetTextColor(drawn.Dc(), RGB(0, 0, 0));
      ::SetBkMode(drawn.Dc(), TRANSPARENT);
      RECT r{0, 0, c.maxWidth > 0 ? c.maxWidth : drawn.Width(), drawn.Height()};
      ::DrawTextW(drawn.Dc(), ui::Wide(c.text), static_cast<int>(c.text.size()), &r, c.format);
    }
    // The ink: every pixel that is not the background, smoothed edges included.
    RECT ink{drawn.Width(), drawn.Height(), 0, 0};
    for (int y = 0; y < drawn.Height(); ++y)
      for (int x = 0; x < drawn.Width(); ++x)
        if (drawn.At(x, y) != RGB(255, 255, 255))
          ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y),
                     std::max<LONG>(ink.right, x + 1), std::max<LONG>(ink.bottom, y + 1)};
    EXPECT_GT(ink.right - ink.left, 0) << "the text is drawn";
    EXPECT_LE(ink.right, size.cx);
    EXPECT_LE(ink.bottom, size.cy);
  }

  EXPECT_GT(width(u"a&b", plain), width(u"ab", plain)) << "'&' is measured, not taken as a mark";
  EXPECT_GT(width(u"a\tb", plain | DT_EXPANDTABS), width(u"a b", plain | DT_EXPANDTABS))
      << "a tab is expanded";
  EXPECT_EQ(ui::MeasureText(font, u"", plain).cx, width(u" ", plain)) << "empty: one blank";
  EXPECT_EQ(ui::MeasureText(font, u"", plain).cy, line);
  EXPECT_GT(width(u" ", plain), 0);
}

// The plain hint breaks its text into lines at the width it is given, and takes a line of it
// when the width holds the whole text.
TEST(MeasureTextTest, APlainHintIsMeasuredInLinesAtTheGivenWidth) {
  ui::THintWindow window;
  const std::u16string text = u"Szukaj tylko z rozszerzeniem, jedno w wierszu";
  const ui::TRect wide = window.CalcHintRect(2000, text, nullptr);
  const ui::TRect narrow = window.CalcHintRect(100, text, nullptr);
  EXPECT_EQ(wide.Left, 0);
  EXPECT_EQ(wide.Top, 0);
  EXPECT_GT(wide.Right, 106) << "one line, wider than the narrow width";
  EXPECT_LE(narrow.Right, 106) << "the width and the margin";
  EXPECT_GE(narrow.Bottom - 2, 3 * (wide.Bottom - 2)) << "three lines or more";
}

// --- the start of the process --------------------------------------------------------------------

// An empty card reader would show the system's "no disk" box, which the program must not let it
// do. Wine shows no such box, so the mode is read back: this binary was started by the same
// TApplication::Initialize as the program. Wine starts every process with the mode already set,
// so there only the second start, from a mode without it, shows the program setting it and
// keeping what else the mode held.
TEST(StartUpTest, ADriveWithoutAMediumFailsTheCallInsteadOfShowingTheSystemsBox) {
  const UINT started = ::GetErrorMode();
  EXPECT_NE(started & SEM_FAILCRITICALERRORS, 0u) << "after the program's start-up";

  ::SetErrorMode(SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  ui::Application->Initialize();
  const UINT again = ::GetErrorMode();
  ::SetErrorMode(started);
  EXPECT_EQ(again, static_cast<UINT>(SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX |
                                     SEM_FAILCRITICALERRORS));
}

// --- errors raised while the system has a window paint -----------------------------------------

// A window of ours whose WM_PAINT handler raises.
class FailingPaintWindow final : public ui::THintWindow {
 public:
  void PaintContent(HDC) override { throw ui::Exception(u"Okno się nie namalowało"); }
};

class DeferredErrorTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ResetForm(form_);
    answer_ = ui::Application->MessageBoxOverride;
    painter_ = form_.ListBox1.OnDrawItem;
  }
  void TearDown() override {
    ui::Application->MessageBoxOverride = answer_;
    form_.ListBox1.OnDrawItem = painter_;
    test::ResetForm(form_);
  }

  // `paint` makes a window paint and raise `error`: one box shows, after the paint.
  void ExpectOneBoxAfterThePaint(const std::function<void()>& paint, const std::u16string& error) {
    // A box's own loop paints the windows it uncovers: this one paints once while it is up.
    int boxes = 0;
    ui::Application->MessageBoxOverride = [&](const std::u16string& text,
                                              const std::u16string& caption, UINT flags) {
      const int answer = answer_(text, caption, flags);
      if (++boxes == 1) paint();
      return answer;
    };
    const auto& shown = test::MessageBoxes().shown;

    paint();
    EXPECT_TRUE(shown.empty()) << "no box from inside the paint";
    test::Pump();
    ASSERT_EQ(shown.size(), 1u) << "one box after it";
    EXPECT_EQ(shown[0].text, error + u".");
    EXPECT_EQ(shown[0].caption, u"Spisator ....");
    EXPECT_EQ(boxes, 1) << "the paint while the box was up showed none";

    // The box went and the window is painted again: the same error again shows nothing more.
    paint();
    test::Pump();
    EXPECT_EQ(shown.size(), 1u);

    // Once the user acts (a key), a new failure of the paint is shown again, once.
    ::PostMessageW(form_.ListBox1.Handle(), WM_KEYDOWN, VK_SHIFT, 0);
    ::PostMessageW(form_.ListBox1.Handle(), WM_KEYUP, VK_SHIFT, 0xC0000001);
    test::Pump();
    paint();
    paint();
    test::Pump();
    EXPECT_EQ(shown.size(), 2u);
  }

  TForm1& form_ = test::Form();
  std::function<int(const std::u16string&, const std::u16string&, UINT)> answer_;
  ui::TDrawItemEvent painter_;
};

TEST_F(DeferredErrorTest, ARowPainterThatRaisesShowsOneBoxAfterTheDrawItem) {
  for (int i = 0; i < 5; ++i) {
    form_.ListBox1.Items.Add(u"row");
    form_.SizeLabels->Add(u"N\\A");
  }
  form_.ListBox1.OnDrawItem = [](ui::TWinControl*, int, const ui::TRect&, unsigned) {
    throw ui::Exception(u"Wiersz się nie namalował");
  };
  ExpectOneBoxAfterThePaint(
      [&] {
        ::RedrawWindow(form_.ListBox1.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      },
      u"Wiersz się nie namalował");
}

TEST_F(DeferredErrorTest, AWindowWhosePaintRaisesShowsOneBoxAfterThePaint) {
  FailingPaintWindow window;
  window.ActivateHint(ui::TRect{0, 0, 120, 30}, u"x");
  ExpectOneBoxAfterThePaint(
      [&] { ::RedrawWindow(window.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); },
      u"Okno się nie namalowało");
  EXPECT_FALSE(::GetUpdateRect(window.Handle(), nullptr, FALSE))
      << "a failed paint is not asked for again and again";
  window.ReleaseHandle();
}

// --- the control hook ---------------------------------------------------------------------------

LRESULT CALLBACK Watch(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                       DWORD_PTR seen) {
  reinterpret_cast<std::vector<UINT>*>(seen)->push_back(msg);
  return ::DefSubclassProc(window, msg, wParam, lParam);
}

TEST(ControlHookTest, AProcedureInstalledOverTheHookStaysWhenTheControlGoes) {
  TForm1& form = test::Form();
  std::vector<UINT> seen;
  HWND window = nullptr;
  {
    ui::TEdit edit;
    edit.CreateHandle(form, 990);
    window = edit.Handle();
    ASSERT_EQ(ui::TWinControl::FromHandle(window), &edit);
    // Another subclass over ours, as an accessibility or input tool may install.
    ASSERT_TRUE(::SetWindowSubclass(window, &Watch, 1, reinterpret_cast<DWORD_PTR>(&seen)));
    edit.SetCaption(u"typed");
    EXPECT_EQ(edit.Caption(), u"typed") << "both procedures serve the control";
    seen.clear();
  }  // the control goes, and its window with it
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_NE(std::find(seen.begin(), seen.end(), UINT{WM_DESTROY}), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), UINT{WM_NCDESTROY}), seen.end())
      << "the procedure over the hook was not cut out: it saw the window to its end";
}

// --- rows the list makes itself ----------------------------------------------------------------

TEST(ListRowsTest, RowsTheListMakesItselfAreReadWhole) {
  TForm1& form = test::Form();
  test::ResetForm(form);
  test::TempFolder folder;
  const std::u16string name = std::u16string(200, u'd') + u".txt";
  folder.File(name, 1);
  const std::u16string pattern = folder / u"*.txt";
  HWND list = form.ListBox1.Handle();
  struct Case {
    const char* name;
    std::function<void()> add;
  };
  const Case cases[] = {
      {"LB_DIR",
       [&] {
         ::SendMessageW(list, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>(ui::Wide(pattern)));
       }},
      {"LB_ADDFILE",
       [&] { ::SendMessageW(list, LB_ADDFILE, 0, reinterpret_cast<LPARAM>(ui::Wide(name))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form.ListBox1.Items.Clear();
    form.ListBox1.Items.Add(u"short");  // the longest row the hook saw: 5 code units
    c.add();
    ASSERT_EQ(form.ListBox1.Items.Count(), 2);
    const int added = form.ListBox1.Items.Get(0) == u"short" ? 1 : 0;

    std::u16string buffer;
    const std::u16string_view row = form.ListBox1.Items.Read(added, buffer);
    EXPECT_EQ(row, name);
    EXPECT_LE(row.size() + 1, buffer.size()) << "read into room it has, its NUL included";
    EXPECT_EQ(form.ListBox1.Items.Get(added), name);
    EXPECT_NE(form.ListBox1.Items.Text().find(name + u"\r\n"), std::u16string::npos);

    test::Bitmap bitmap(600, 30);
    form.ListBox1.PaintItem(bitmap.Dc(), added, ui::TRect{0, 0, 600, 30}, 0);
    EXPECT_GT(bitmap.Count(RGB(0, 0, 0), RECT{0, 0, 600 - 83, 30}), 20) << "and painted";
  }
  // After the list is emptied the rows are known again.
  form.ListBox1.Items.Clear();
  form.ListBox1.Items.Add(u"known");
  std::u16string buffer;
  EXPECT_EQ(form.ListBox1.Items.Read(0, buffer), u"known");
  form.ListBox1.Items.Clear();
}

// --- the list's scroll bar ---------------------------------------------------------------------

// A list of 100,000 rows, past what the 16 bits of a scroll message can name, in the main window.
class ListThumbTest : public testing::Test {
 protected:
  static constexpr int kRows = 100000;

  void SetUp() override {
    test::ResetForm(form_);
    form_.ListBox1.BeginUpdate();
    form_.ListBox1.Reserve(kRows, kRows * 16);
    for (int i = 0; i < kRows; ++i) {
      form_.ListBox1.Items.Add(u"wiersz " + spisator::core::IntToText(i));
      form_.SizeLabels->Add(u"N\\A");
    }
    form_.ListBox1.EndUpdate();
    ::SetForegroundWindow(form_.Handle());
    test::Pump();
  }
  void TearDown() override { test::ResetForm(form_); }

  HWND List() const { return form_.ListBox1.Handle(); }
  int Top() const { return static_cast<int>(::SendMessageW(List(), LB_GETTOPINDEX, 0, 0)); }
  void SetTop(int row) const {
    ::SendMessageW(List(), LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
  }
  // The rows that fit in the list whole: the top row of the last page is kRows less these.
  int PageRows() const {
    RECT client{};
    ::GetClientRect(List(), &client);
    const auto height = ::SendMessageW(List(), LB_GETITEMHEIGHT, 0, 0);
    return static_cast<int>((client.bottom - client.top) / height);
  }
  // Drags the thumb with the mouse from the top of the list by `fraction` of its travel (1: past
  // the end of the track, so that it surely reaches the bottom); the travel in pixels, 0 when the
  // thumb could not be dragged.
  int DragTheThumb(double fraction) const {
    SetTop(0);
    test::Pump();
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof(bar);
    if (!::GetScrollBarInfo(List(), OBJID_VSCROLL, &bar)) {
      ADD_FAILURE() << "the list has no scroll bar";
      return 0;
    }
    // The thumb's place is given from the top of the bar; at the top of the list it lies just
    // below the arrow, and its track ends above the other arrow of the same height.
    const RECT& r = bar.rcScrollBar;
    const int arrow = bar.xyThumbTop;
    const int travel = (r.bottom - r.top) - 2 * arrow - (bar.xyThumbBottom - bar.xyThumbTop);
    const POINT grip{(r.left + r.right) / 2, r.top + (bar.xyThumbTop + bar.xyThumbBottom) / 2};
    if (travel <= 50 || ::WindowFromPoint(grip) != List()) {
      ADD_FAILURE() << "the thumb is on the screen, uncovered, with room to move";
      return 0;
    }
    const int moveBy = fraction < 1.0 ? static_cast<int>(fraction * travel + 0.5) : travel + 5;
    test::MoveTo(grip);
    test::LeftButton(true);
    for (int step = 1; step <= 4; ++step) test::MoveTo(POINT{grip.x, grip.y + moveBy * step / 4});
    test::LeftButton(false);
    test::Pump();
    return travel;
  }
  // The list's client area painted into `page` by the list itself, as it paints the screen: every
  // row in view through the program's painter.
  void PrintThePage(test::Bitmap& page) const {
    page.Fill(RGB(255, 0, 255));
    ::SendMessageW(List(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(page.Dc()),
                   PRF_CLIENT | PRF_ERASEBKGND);
  }
  // The place of row `row` in the client area; empty when the list has no such row.
  RECT RowRect(int row) const {
    RECT rect{};
    if (::SendMessageW(List(), LB_GETITEMRECT, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&rect)) == LB_ERR)
      return RECT{};
    return rect;
  }

  TForm1& form_ = test::Form();
};

TEST_F(ListThumbTest, DraggingTheThumbReachesEveryPartOfTheListAndItsLastPage) {
  const int lastTop = kRows - PageRows();
  const struct {
    const char* name;
    double fraction;  // of the thumb's travel
  } cases[] = {{"the middle", 0.5}, {"three quarters, past 65,535", 0.75}, {"the bottom", 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int travel = DragTheThumb(c.fraction);
    ASSERT_GT(travel, 0);

    if (c.fraction == 1.0) {
      EXPECT_EQ(Top(), lastTop) << "the last page shows";
    } else {
      // One pixel of the track stands for this many rows.
      const double rowsPerPixel = static_cast<double>(lastTop) / travel;
      EXPECT_NEAR(Top(), c.fraction * lastTop, 2 * rowsPerPixel + 1);
    }
  }
}

// A row past 65,535 is painted and copied with its own text, not with that of the row 65,536
// above it. Row 0 is given the last row's text, so that the painter must paint both alike. The
// rows are read as the list paints them into a bitmap: under Wine what it paints reaches the screen
// only at the next flush of the window's surface.
TEST_F(ListThumbTest, TheLastRowShownByTheThumbIsPaintedAndCopiedWithItsOwnText) {
  const int last = kRows - 1;
  const std::u16string text = u"wiersz " + spisator::core::IntToText(last);
  ::SendMessageW(List(), LB_DELETESTRING, 0, 0);
  ::SendMessageW(List(), LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(ui::Wide(text)));
  ASSERT_EQ(form_.ListBox1.Items.Get(0), text);
  // Unfocused, the list draws no focus rectangle on either row.
  ::SetFocus(form_.Edit1.Handle());
  RECT client{};
  ::GetClientRect(List(), &client);
  test::Bitmap lastPage(client.right, client.bottom);
  test::Bitmap firstPage(client.right, client.bottom);

  ASSERT_GT(DragTheThumb(1.0), 0);
  ASSERT_EQ(Top(), kRows - PageRows()) << "the last page shows";
  PrintThePage(lastPage);
  const RECT lastRow = RowRect(last);
  ASSERT_GT(lastRow.bottom, lastRow.top);
  ASSERT_LE(lastRow.bottom, client.bottom) << "the last row is in view";

  ASSERT_TRUE(test::PutOnClipboard(u"przed kliknięciem"));
  POINT centre{(lastRow.left + lastRow.right) / 2, (lastRow.top + lastRow.bottom) / 2};
  ::ClientToScreen(List(), &centre);
  test::ClickAt(centre);
  ASSERT_TRUE(test::PumpUntil([&] { return form_.ListBox1.ItemIndex() == last; }, 5000));
  test::Pump();
  EXPECT_EQ(test::ReadClipboard().text, text) << "the clicked row is copied";

  SetTop(0);
  PrintThePage(firstPage);
  const RECT firstRow = RowRect(0);
  ASSERT_EQ(firstRow.bottom - firstRow.top, lastRow.bottom - lastRow.top);
  const COLORREF background = ::GetSysColor(COLOR_WINDOW);
  int differing = 0;
  int textPixels = 0;
  for (int y = 0; y < lastRow.bottom - lastRow.top; ++y) {
    for (int x = lastRow.left; x < lastRow.right; ++x) {
      const COLORREF shown = lastPage.At(x, lastRow.top + y);
      if (shown != background) ++textPixels;
      if (shown != firstPage.At(x, firstRow.top + y)) ++differing;
    }
  }
  EXPECT_GT(textPixels, 20) << "the last row is painted";
  EXPECT_EQ(differing, 0) << "pixels of the last row unlike those of a row of its text";
}

// Outside a drag the bar's track position is its position, so a message sent after the bar has
// been set stands for a drag that is there. Windows' own list takes the message's 16 bits for
// both codes; Wine's reads the track position while tracking and takes the 16 bits only when the
// thumb is let go, so under Wine the stock list fails the second case and not the first.
TEST_F(ListThumbTest, AThumbMessageTakesTheBarsWholePositionNotItsSixteenBits) {
  const struct {
    const char* name;
    int bar;
    WORD code;
    int named;  // the position the message itself carries
    int top;
  } cases[] = {
      {"tracking past 65,535", 80000, SB_THUMBTRACK, 80000, 80000},
      {"the thumb let go past 65,535", 70123, SB_THUMBPOSITION, 70123, 70123},
      {"tracking below 65,536", 1234, SB_THUMBTRACK, 1234, 1234},
      {"a position of its own, not the bar's, sent by another program", 80000, SB_THUMBPOSITION,
       500, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetTop(0);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    info.nPos = c.bar;
    ::SetScrollInfo(List(), SB_VERT, &info, FALSE);
    info.fMask = SIF_TRACKPOS;
    ASSERT_TRUE(::GetScrollInfo(List(), SB_VERT, &info));
    ASSERT_EQ(info.nTrackPos, c.bar);
    ::SendMessageW(List(), WM_VSCROLL, MAKEWPARAM(c.code, static_cast<WORD>(c.named)), 0);
    EXPECT_EQ(Top(), c.top);
  }
}

// An application that ends takes back its controls' annotations while their windows still exist,
// as its forms go, and releases the annotation service only after them. Wine's service answers
// E_NOTIMPL, so it is stood in for and what it is told is logged. In a child process: the
// application made here stands in for the test's own while it lives.
void AnEndingApplicationReleasesTheServiceAfterItsForms() {
  ui::TApplication* const outer = ui::Application;
  std::vector<std::string> log;
  HWND edit = nullptr;
  {
    ui::TEdit box;
    auto application = std::make_unique<ui::TApplication>();
    ui::AccessibleAnnotation& service = application->Accessibility();
    service.Override = [](HWND, const GUID&, std::u16string_view) { return true; };
    service.ClearOverride = [&](HWND window, const std::vector<GUID>&) {
      log.push_back(::IsWindow(window) ? "cleared, its window there" : "cleared, its window gone");
    };
    service.ReleaseOverride = [&] {
      log.push_back(::IsWindow(edit) ? "released, a window there" : "released, the windows gone");
    };
    ui::TForm* form = nullptr;
    application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    form->InsertControl(box);
    edit = box.Handle();
    ASSERT_TRUE(service.Set(edit, PROPID_ACC_NAME, u"pole"));
    application.reset();
  }
  ui::Application = outer;
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "cleared, its window there");
  EXPECT_EQ(log[1], "released, the windows gone");
}

TEST(AnnotationServiceTest, AnEndingApplicationReleasesItAfterItsFormsAndTheirControls) {
  EXPECT_EXIT(test::ExitWithTheChecks(AnEndingApplicationReleasesTheServiceAfterItsForms),
              testing::ExitedWithCode(0), "");
}

}  // namespace
