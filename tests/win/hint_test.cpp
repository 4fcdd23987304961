// The program's hint window: the sizes each control stores, the window as it is shown and
// painted, and the machinery that shows and hides it.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/app_fixture.h"
#include "support/system_colours.h"
#include "resources.h"
#include "bitmap.h"
#include "child_process.h"
#include "log_pixels.h"
#include "input.h"
#include "temp_folder.h"
#include "ui/handle.h"
#include "ui/hint_controller.h"
#include "view/my_hint_window.h"
#include "ui/text_convert.h"

namespace {

using test::SystemColours;

constexpr COLORREF kHintBackground = RGB(255, 255, 225);

// Tahoma 12 pt bold at the DPI of `dc`: the font of the labels and of the hint.
ui::UniqueFont TahomaBold12(HDC dc) {
  LOGFONTW lf{};
  lf.lfHeight = -::MulDiv(12, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = DEFAULT_CHARSET;
  ::lstrcpyW(lf.lfFaceName, L"Tahoma");
  return ui::UniqueFont(::CreateFontIndirectW(&lf));
}

// Width of `text` in Tahoma 12 pt bold as a label measures it (accelerator marks handled).
int TextWidth(const std::u16string& text, UINT format = 0) {
  const ui::WindowDc screenOwner(nullptr);
  HDC screen = screenOwner.get();
  const ui::UniqueFont font = TahomaBold12(screen);
  HGDIOBJ old = ::SelectObject(screen, font.get());
  RECT r{0, 0, 0, 0};
  ::DrawTextW(screen, ui::Wide(text), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_EXPANDTABS | format);
  ::SelectObject(screen, old);
  return r.right - r.left;
}

void MoveOver(const ui::TWinControl& control) {
  ::SendMessageW(control.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
}

// Counts the windows this thread creates while it lives.
class WindowCreations {
 public:
  WindowCreations() {
    Count() = 0;
    hook_ = ::SetWindowsHookExW(WH_CBT, &Hook, nullptr, ::GetCurrentThreadId());
  }
  ~WindowCreations() { ::UnhookWindowsHookEx(hook_); }
  WindowCreations(const WindowCreations&) = delete;
  WindowCreations& operator=(const WindowCreations&) = delete;
  int Made() const { return Count(); }

 private:
  static int& Count() {
    static int count = 0;
    return count;
  }
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) ++Count();
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  HHOOK hook_ = nullptr;
};

// Makes the creation of every hint window fail while it lives, as it fails when the system has
// no window resources left.
class RefusedHintWindows {
 public:
  RefusedHintWindows()
      : hook_(::SetWindowsHookExW(WH_CBT, &Hook, nullptr, ::GetCurrentThreadId())) {}
  ~RefusedHintWindows() { ::UnhookWindowsHookEx(hook_); }
  RefusedHintWindows(const RefusedHintWindows&) = delete;
  RefusedHintWindows& operator=(const RefusedHintWindows&) = delete;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
      const wchar_t* name = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs->lpszClass;
      if (!IS_INTRESOURCE(name) && ::lstrcmpiW(name, L"SpisatorHint") == 0) return 1;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  HHOOK hook_;
};

class HintTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ResetForm(form_);
    ui::Application->Hints().Hide();
    BringToFront();
    // The cursor off the program's windows: a hint shown under it would make the system send a
    // mouse move to the window beneath, which ends the hint.
    ::SetCursorPos(0, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    test::Pump();
    // A control the pointer was over in an earlier case hears that the pointer has left it only
    // when the system's tracking next looks at the pointer, on a timer of this thread that comes
    // late on a busy machine. A hint shown for that control before then would rightly be hidden
    // by the leave: it is waited for.
    ASSERT_TRUE(test::PumpUntil(&PointerLeaveHeard, 10000))
        << "the control the pointer was over heard that it has left";
  }
  // No control of this thread is still to hear that the pointer has left it: the system tracks
  // none, and no leave it posted waits in the queue.
  static bool PointerLeaveHeard() {
    TRACKMOUSEEVENT tracked{sizeof(tracked), TME_QUERY, nullptr, 0};
    MSG pending{};
    return ::TrackMouseEvent(&tracked) && (tracked.dwFlags & TME_LEAVE) == 0 &&
           !::PeekMessageW(&pending, nullptr, WM_MOUSELEAVE, WM_MOUSELEAVE, PM_NOREMOVE);
  }
  // Hints show only while the program is in the foreground. Under Wine the switch reaches the
  // window through the X server, so it may come after SetForegroundWindow returns (late on a busy
  // machine, or after another program's window has gone): it is waited for.
  void BringToFront() {
    ::SetForegroundWindow(form_.Handle());
    ASSERT_TRUE(test::PumpUntil([&] { return ::GetForegroundWindow() == form_.Handle(); }, 10000))
        << "the program's window came to the foreground";
  }
  void TearDown() override {
    ui::Application->Hints().Hide();
    form_.Edit1.Hint = u"Wstaw przed";
  }

  // Shows the hint of `control` as the machinery does after its delay, and lets it paint.
  HWND Show(ui::TWinControl& control) {
    ui::Application->Hints().ShowHintFor(control, POINT{200, 200});
    for (int i = 0; i < 5; ++i) {
      test::Pump();
      ::Sleep(5);
    }
    ui::THintWindow* window = ui::Application->Hints().Window();
    return window != nullptr && ::IsWindowVisible(window->Handle()) ? window->Handle() : nullptr;
  }
  static SIZE OuterSize(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }
  // The hint's client area as it paints, rendered into a bitmap through its own painting.
  static std::unique_ptr<test::Bitmap> Capture(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    auto bitmap = std::make_unique<test::Bitmap>(client.right, client.bottom);
    bitmap->Fill(RGB(1, 2, 3));
    ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bitmap->Dc()),
                   PRF_CLIENT | PRF_ERASEBKGND);
    return bitmap;
  }
  // The whole hint, its frame included, rendered the same way.
  static std::unique_ptr<test::Bitmap> CaptureWindow(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    auto bitmap = std::make_unique<test::Bitmap>(r.right - r.left, r.bottom - r.top);
    bitmap->Fill(RGB(1, 2, 3));
    ::SendMessageW(window, WM_PRINT, reinterpret_cast<WPARAM>(bitmap->Dc()),
                   PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    return bitmap;
  }
  // What the system sends to the program's windows when high contrast is switched on or off.
  void SettingChanged() {
    ::SendMessageW(form_.Handle(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  }
  static RECT TextBounds(HWND window) {
    const auto bitmap = Capture(window);
    return bitmap->Bounds(RGB(0, 0, 0), RECT{0, 0, bitmap->Width(), bitmap->Height()});
  }

  TForm1& form_ = test::Form();
};

TEST_F(HintTest, EachControlStoresItsSizeOnAMouseMove) {
  struct Case {
    const char* name;
    ui::TWinControl* control;
    int width;
  };
  const Case cases[] = {
      {"Memo1", &form_.Memo1, 265},
      {"Edit1", &form_.Edit1, 120},
      {"Edit2", &form_.Edit2, 100},
      {"Button3", &form_.Button3, 655},
      {"Label1", &form_.Label1, TextWidth(u"Katalog") + 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TForm1::SetHintSize(1, 1);
    MoveOver(*c.control);
    EXPECT_EQ(HintWidth, c.width);
    EXPECT_EQ(HintHeight, 30);
  }

  // Other controls leave the stored size alone; the next of the five changes it at once.
  MoveOver(form_.Edit1);
  for (ui::TWinControl* other : {static_cast<ui::TWinControl*>(&form_.ListBox1),
                                 static_cast<ui::TWinControl*>(&form_.CheckBox1),
                                 static_cast<ui::TWinControl*>(&form_.Button1)})
    MoveOver(*other);
  EXPECT_EQ(HintWidth, 120);
  MoveOver(form_.Memo1);
  EXPECT_EQ(HintWidth, 265);
}

TEST_F(HintTest, LabelWidthKeepsEveryAmpersandAndMeasuresTheEmptyCaptionAsABlank) {
  // A path is measured as it is shown: '&' is a character of it, not an accelerator mark.
  struct Case {
    const char* name;
    std::u16string text;
  };
  const Case cases[] = {
      {"one ampersand", u"C:\\a&b"},
      {"two ampersands", u"a&&b"},
      {"a lone ampersand", u"&"},
      {"ampersands in two levels", u"C:\\R&D\\&x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TForm1::MeasureCaptionWidth(&form_, c.text), TextWidth(c.text, DT_NOPREFIX) + 10);
  }
  EXPECT_GT(TextWidth(u"C:\\a&b", DT_NOPREFIX), TextWidth(u"C:\\ab", DT_NOPREFIX));
  EXPECT_EQ(TForm1::MeasureCaptionWidth(&form_, u""), TextWidth(u" ") + 10);
  EXPECT_GT(TextWidth(u" "), 0);

  form_.Label1.SetCaption(u"");
  MoveOver(form_.Label1);
  EXPECT_EQ(HintWidth, TextWidth(u" ") + 10);
  const long gdi = test::GdiObjects();
  const std::size_t children = [&] {
    std::size_t n = 0;
    for (HWND c = ::GetWindow(form_.Handle(), GW_CHILD); c != nullptr;
         c = ::GetWindow(c, GW_HWNDNEXT))
      ++n;
    return n;
  }();
  for (int i = 0; i < 200; ++i) MoveOver(form_.Label1);
  std::size_t after = 0;
  for (HWND c = ::GetWindow(form_.Handle(), GW_CHILD); c != nullptr;
       c = ::GetWindow(c, GW_HWNDNEXT))
    ++after;
  EXPECT_EQ(after, children) << "the measuring label is gone after each move";
  EXPECT_EQ(test::GdiObjects(), gdi);
}

TEST_F(HintTest, AShownHintTakesTheStoredSizeItsColoursAndItsTextPlace) {
  // The system's hint colours differ from the hint's own, so the colours seen are the hint's.
  const SystemColours colours({COLOR_INFOBK, COLOR_INFOTEXT}, {RGB(40, 60, 80), RGB(0, 0, 200)});
  MoveOver(form_.Edit1);
  HWND hint = Show(form_.Edit1);
  ASSERT_NE(hint, nullptr);
  EXPECT_NE(dynamic_cast<TMyHintWindow*>(ui::Application->Hints().Window()), nullptr);
  EXPECT_EQ(ui::Application->Hints().Window()->Caption(), u"Wstaw przed");
  const SIZE size = OuterSize(hint);
  EXPECT_EQ(size.cx, 120);
  EXPECT_EQ(size.cy, 30);

  const auto shot = Capture(hint);
  EXPECT_EQ(shot->At(2, 2), kHintBackground);
  EXPECT_EQ(shot->At(100, 24), kHintBackground);
  EXPECT_EQ(shot->Count(RGB(40, 60, 80), RECT{0, 0, shot->Width(), shot->Height()}), 0);
  EXPECT_EQ(shot->Count(RGB(0, 0, 200), RECT{0, 0, shot->Width(), shot->Height()}), 0);
  const RECT text = TextBounds(hint);
  EXPECT_GE(text.left, 10);
  EXPECT_LE(text.left, 12) << "text from x = 10";
  EXPECT_GE(text.top, 5);
  EXPECT_LE(text.top, 9) << "text from y = 5";
}

TEST_F(HintTest, TheOnePixelFrameIsPaintedInTheSystemsFrameColour) {
  // A frame colour of its own, which nothing else on the screen has.
  const SystemColours colours({COLOR_WINDOWFRAME}, {RGB(10, 130, 70)});
  MoveOver(form_.Edit1);
  HWND hint = Show(form_.Edit1);
  ASSERT_NE(hint, nullptr);
  const auto shot = CaptureWindow(hint);
  const int w = shot->Width();
  const int h = shot->Height();
  EXPECT_EQ(shot->Count(RGB(10, 130, 70), RECT{0, 0, w, 1}), w) << "top";
  EXPECT_EQ(shot->Count(RGB(10, 130, 70), RECT{0, h - 1, w, h}), w) << "bottom";
  EXPECT_EQ(shot->Count(RGB(10, 130, 70), RECT{0, 0, 1, h}), h) << "left";
  EXPECT_EQ(shot->Count(RGB(10, 130, 70), RECT{w - 1, 0, w, h}), h) << "right";
  EXPECT_EQ(shot->Count(RGB(10, 130, 70), RECT{1, 1, w - 1, h - 1}), 0) << "the frame only";
}

// A contrast theme the user edited: the tooltip colours left light while the window pair is dark.
// Under high contrast the hint takes the window pair, its frame in the window's text colour, and
// none of the tooltip colours; without it the hint keeps its own colours and the frame colour.
// Wine cannot switch high contrast on: the program's view of the setting is set instead, and the
// notification the system sends with a switch is sent.
TEST_F(HintTest, UnderHighContrastTheHintTakesTheWindowPairAndAFrameInItsText) {
  constexpr COLORREF kInfo = RGB(255, 255, 240);
  constexpr COLORREF kInfoText = RGB(230, 230, 200);
  constexpr COLORREF kWindow = RGB(0, 0, 40);
  constexpr COLORREF kWindowText = RGB(255, 255, 0);
  constexpr COLORREF kFrame = RGB(10, 130, 70);
  const SystemColours colours(
      {COLOR_INFOBK, COLOR_INFOTEXT, COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_WINDOWFRAME},
      {kInfo, kInfoText, kWindow, kWindowText, kFrame});
  const std::function<bool()> system = form_.HighContrast;
  const struct {
    const char* name;
    bool on;
    COLORREF background, text, frame;
  } cases[] = {
      {"high contrast", true, kWindow, kWindowText, kWindowText},
      {"no high contrast", false, kHintBackground, RGB(0, 0, 0), kFrame},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form_.HighContrast = [on = c.on] { return on; };
    SettingChanged();
    HWND hint = Show(form_.Edit1);
    ASSERT_NE(hint, nullptr);
    const auto shot = CaptureWindow(hint);
    const int w = shot->Width();
    const int h = shot->Height();
    const RECT inside{1, 1, w - 1, h - 1};
    EXPECT_EQ(shot->At(3, h - 3), c.background);
    EXPECT_GT(shot->Count(c.text, inside), 20) << "the text";
    EXPECT_EQ(shot->Count(c.frame, RECT{0, 0, w, 1}), w) << "the frame's top";
    EXPECT_EQ(shot->Count(c.frame, RECT{0, 0, 1, h}), h) << "the frame's left";
    EXPECT_EQ(shot->Count(kInfo, RECT{0, 0, w, h}), 0) << "no tooltip colour";
    EXPECT_EQ(shot->Count(kInfoText, RECT{0, 0, w, h}), 0) << "no tooltip colour";
    ui::Application->Hints().Hide();
  }
  form_.HighContrast = system;
  SettingChanged();
}

// On a monitor of another DPI the hint sits below the pointer by the cursor's size at that DPI.
// Wine runs every window at the system's DPI, so the form is told of another one by the message
// Windows sends when it moves to such a monitor, and the hint follows the form's DPI.
TEST_F(HintTest, TheHintSitsBelowThePointerByTheCursorsSizeAtTheWindowsDpi) {
  const int startDpi = form_.Dpi();
  RECT start{};
  ::GetWindowRect(form_.Handle(), &start);
  const auto moveTo = [&](int dpi) { test::MoveToDpi(form_, dpi, {start.left, start.top}); };
  for (const int dpi : {144, startDpi}) {
    SCOPED_TRACE(dpi);
    moveTo(dpi);
    ASSERT_EQ(form_.Edit1.Dpi(), dpi);
    HWND hint = Show(form_.Edit1);
    ASSERT_NE(hint, nullptr);
    RECT r{};
    ::GetWindowRect(hint, &r);
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top - 200, ::GetSystemMetricsForDpi(SM_CYCURSOR, static_cast<UINT>(dpi)) * 3 / 4);
    ui::Application->Hints().Hide();
  }
  EXPECT_NE(::GetSystemMetricsForDpi(SM_CYCURSOR, 144), ::GetSystemMetricsForDpi(SM_CYCURSOR, 96))
      << "the cursor's size differs between the two";
}

TEST_F(HintTest, LongTextIsClippedAndLineBreaksStartNewLines) {
  form_.Edit1.Hint = u"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM";
  TForm1::SetHintSize(120, 30);
  HWND hint = Show(form_.Edit1);
  ASSERT_NE(hint, nullptr);
  RECT client{};
  ::GetClientRect(hint, &client);
  EXPECT_GE(TextBounds(hint).right, client.right - 2) << "drawn up to the right edge, not wrapped";

  form_.Edit1.Hint = u"one";
  TForm1::SetHintSize(200, 60);
  hint = Show(form_.Edit1);
  ASSERT_NE(hint, nullptr);
  const RECT one = TextBounds(hint);
  form_.Edit1.Hint = u"one\r\none";
  hint = Show(form_.Edit1);
  const RECT two = TextBounds(hint);
  EXPECT_EQ(two.top, one.top);
  EXPECT_GT(two.bottom, one.bottom + (one.bottom - one.top)) << "a second line below the first";
}

TEST_F(HintTest, WithoutStoredSizesTheHintKeepsItsPlacedSize) {
  TForm1::SetHintSize(0, 0);
  HWND hint = Show(form_.Edit2);
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(OuterSize(hint).cx, 160);
  EXPECT_EQ(OuterSize(hint).cy, 34);
  TForm1::SetHintSize(-5, 30);
  hint = Show(form_.Edit2);
  EXPECT_EQ(OuterSize(hint).cx, 160);
}

LRESULT CALLBACK CountPaints(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR count) {
  if (msg == WM_PAINT) ++*reinterpret_cast<int*>(count);
  return ::DefSubclassProc(window, msg, wParam, lParam);
}

TEST_F(HintTest, PaintingSettlesWithinTwoFurtherPaints) {
  ASSERT_NE(Show(form_.Memo1), nullptr);  // the window exists from here on
  ui::Application->Hints().Hide();
  HWND hint = ui::Application->Hints().Window()->Handle();
  int paints = 0;
  ::SetWindowSubclass(hint, &CountPaints, 1, reinterpret_cast<DWORD_PTR>(&paints));
  MoveOver(form_.Memo1);
  ASSERT_NE(Show(form_.Memo1), nullptr);
  ::RemoveWindowSubclass(hint, &CountPaints, 1);
  EXPECT_GE(paints, 1);
  EXPECT_LE(paints, 3);
  EXPECT_FALSE(::GetUpdateRect(hint, nullptr, FALSE)) << "nothing left to paint";
  EXPECT_EQ(OuterSize(hint).cx, 265);
}

// WM_PRINTCLIENT and WM_PRINT render the hint through the one painting behind WM_PAINT, into any
// device context: rendering it changes nothing of the window, shown or hidden, also when the size
// stored for the next hint is another.
TEST_F(HintTest, RenderingTheHintIntoABitmapLeavesTheWindowAsItWas) {
  const struct {
    const char* name;
    bool hidden;
  } cases[] = {{"shown", false}, {"hidden", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TForm1::SetHintSize(120, 30);
    HWND hint = Show(form_.Edit1);
    ASSERT_NE(hint, nullptr);
    if (c.hidden) ui::Application->Hints().Hide();
    // The mouse over another control stores the size of the next hint; this one stays as it is.
    MoveOver(form_.Button3);
    ASSERT_EQ(HintWidth, 655);
    ::ValidateRect(hint, nullptr);
    RECT before{};
    ::GetWindowRect(hint, &before);
    const bool visible = ::IsWindowVisible(hint) != FALSE;
    ASSERT_EQ(visible, !c.hidden);

    const auto client = Capture(hint);
    const auto whole = CaptureWindow(hint);
    RECT after{};
    ::GetWindowRect(hint, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right) << "the width";
    EXPECT_EQ(after.bottom, before.bottom) << "the height";
    EXPECT_EQ(::IsWindowVisible(hint) != FALSE, visible) << "shown or hidden as before";
    EXPECT_FALSE(::GetUpdateRect(hint, nullptr, FALSE)) << "no paint asked for";
    test::Pump();
    ::GetWindowRect(hint, &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left) << "nor later";
    EXPECT_EQ(::IsWindowVisible(hint) != FALSE, visible) << "nor later";

    // Rendered all the same, the text on the hint's own background.
    EXPECT_EQ(client->At(2, 2), kHintBackground);
    EXPECT_GT(client->Count(RGB(0, 0, 0), RECT{0, 0, client->Width(), client->Height()}), 20);
    EXPECT_EQ(whole->At(3, whole->Height() - 3), kHintBackground);
    ui::Application->Hints().Hide();
  }
}

// The high-contrast setting or the system's colours change while a hint is shown: the form hears
// it, and the hint's very first paint after it (rendered here as the system would ask for it) is
// in the new colours, its frame too. Wine cannot switch high contrast on: the program's view of
// the setting is set, and the notification the system sends with a switch is sent.
TEST_F(HintTest, AfterAColourSwitchTheHintsFirstPaintIsInTheNewColours) {
  constexpr COLORREF kFirstWindow = RGB(0, 0, 40);
  constexpr COLORREF kFirstText = RGB(255, 255, 0);
  constexpr COLORREF kSecondWindow = RGB(40, 0, 0);
  constexpr COLORREF kSecondText = RGB(0, 255, 255);
  const std::function<bool()> system = form_.HighContrast;
  std::optional<SystemColours> theme;
  theme.emplace(std::vector<int>{COLOR_WINDOW, COLOR_WINDOWTEXT},
                std::vector<COLORREF>{kFirstWindow, kFirstText});
  form_.HighContrast = [] { return false; };
  SettingChanged();
  HWND hint = Show(form_.Edit1);
  ASSERT_NE(hint, nullptr);

  const auto highContrast = [&](bool on) {
    form_.HighContrast = [on] { return on; };
    SettingChanged();
  };
  const struct {
    const char* name;
    std::function<void()> change;
    COLORREF background, text, frame;
  } steps[] = {
      {"high contrast switched on", [&] { highContrast(true); }, kFirstWindow, kFirstText,
       kFirstText},
      {"another contrast theme",
       [&] {
         theme.reset();
         theme.emplace(std::vector<int>{COLOR_WINDOW, COLOR_WINDOWTEXT},
                       std::vector<COLORREF>{kSecondWindow, kSecondText});
         ::SendMessageW(form_.Handle(), WM_SYSCOLORCHANGE, 0, 0);
       },
       kSecondWindow, kSecondText, kSecondText},
      {"high contrast switched off", [&] { highContrast(false); }, kHintBackground, RGB(0, 0, 0),
       ::GetSysColor(COLOR_WINDOWFRAME)},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    ASSERT_TRUE(::IsWindowVisible(hint));
    const auto shot = CaptureWindow(hint);
    const int w = shot->Width();
    const int h = shot->Height();
    EXPECT_EQ(shot->At(3, h - 3), step.background) << "the background";
    EXPECT_EQ(shot->At(w - 3, 3), step.background) << "the background";
    EXPECT_GT(shot->Count(step.text, RECT{1, 1, w - 1, h - 1}), 20) << "the text";
    EXPECT_EQ(shot->Count(step.frame, RECT{0, 0, w, 1}), w) << "the frame's top";
  }
  ui::Application->Hints().Hide();
  theme.reset();
  form_.HighContrast = system;
  SettingChanged();
}

TEST_F(HintTest, ThousandHintsLeakNoGdiObjects) {
  Show(form_.Edit1);
  ui::Application->Hints().Hide();
  const long before = test::GdiObjects();
  for (int i = 0; i < 1000; ++i) {
    ui::Application->Hints().ShowHintFor(form_.Edit1, POINT{300, 300});
    test::Pump();
    ui::Application->Hints().Hide();
  }
  EXPECT_EQ(test::GdiObjects(), before);
}

// The label's hint as the fixture leaves it, with no folder listed; the program's own start is
// read from a fresh process (ProcessTest.AtAFreshStartTheListIsEmptyAndTheLabelShowsNoHint).
TEST_F(HintTest, NoHintForTheLabelBeforeAListingAndANewClassTakesEffect) {
  MoveOver(form_.Label1);
  EXPECT_EQ(Show(form_.Label1), nullptr) << "Label1 has no hint text yet";

  ui::HintWindowClass = ui::HintWindowClassOf<ui::THintWindow>();
  ASSERT_NE(Show(form_.Edit1), nullptr);
  EXPECT_EQ(dynamic_cast<TMyHintWindow*>(ui::Application->Hints().Window()), nullptr);
  ui::HintWindowClass = ui::HintWindowClassOf<TMyHintWindow>();
  ASSERT_NE(Show(form_.Edit1), nullptr);
  EXPECT_NE(dynamic_cast<TMyHintWindow*>(ui::Application->Hints().Window()), nullptr);
}

void Input(INPUT input) { ::SendInput(1, &input, sizeof(input)); }

void MouseTo(const ui::TWinControl& control) {
  RECT r{};
  ::GetWindowRect(control.Handle(), &r);
  test::MoveTo(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

bool WaitShown(bool shown, int ms) {
  for (int waited = 0; waited < ms; waited += 20) {
    test::Pump();
    ui::THintWindow* window = ui::Application->Hints().Window();
    const bool visible = window != nullptr && ::IsWindowVisible(window->Handle());
    if (visible == shown) return true;
    ::Sleep(20);
  }
  return false;
}

TEST_F(HintTest, TheMachineryShowsAfterTheDelayAndHidesOnKeyClickOrLeaving) {
  ::SetForegroundWindow(form_.Handle());
  MouseTo(form_.Edit2);
  ASSERT_TRUE(WaitShown(true, 3000)) << "shown after the delay";
  EXPECT_EQ(ui::Application->Hints().Window()->Caption(), u"Wstaw po");
  EXPECT_EQ(HintWidth, 100);

  INPUT key{};
  key.type = INPUT_KEYBOARD;
  key.ki.wVk = VK_SHIFT;
  Input(key);
  key.ki.dwFlags = KEYEVENTF_KEYUP;
  Input(key);
  EXPECT_TRUE(WaitShown(false, 1000)) << "a key hides it";

  MouseTo(form_.Memo1);
  ASSERT_TRUE(WaitShown(true, 3000));
  test::LeftButton(true);
  test::LeftButton(false);
  EXPECT_TRUE(WaitShown(false, 1000)) << "a click hides it";

  MouseTo(form_.Button3);
  ASSERT_TRUE(WaitShown(true, 3000));
  MouseTo(form_.ListBox1);
  EXPECT_TRUE(WaitShown(false, 1000)) << "leaving the control hides it";
  EXPECT_EQ(HintWidth, 655) << "the list box left the size alone";
}

TEST_F(HintTest, AHintThatTakesItsSizeLeavesTheFocusWhereItWas) {
  ::SetForegroundWindow(form_.Handle());
  ::SetFocus(form_.Edit1.Handle());
  test::Pump();
  ASSERT_EQ(::GetFocus(), form_.Edit1.Handle());
  MoveOver(form_.Edit1);
  ASSERT_NE(Show(form_.Edit1), nullptr);
  EXPECT_EQ(OuterSize(ui::Application->Hints().Window()->Handle()).cx, 120);
  EXPECT_EQ(::GetActiveWindow(), form_.Handle());
  EXPECT_EQ(::GetFocus(), form_.Edit1.Handle()) << "typing goes on into Edit1";
}

// --- paths as they are -------------------------------------------------------------------------

// `text` drawn as the hint draws it, on the hint's background, into a bitmap of `size`.
std::unique_ptr<test::Bitmap> DrawnLikeTheHint(const std::u16string& text, SIZE size) {
  auto bitmap = std::make_unique<test::Bitmap>(size.cx, size.cy);
  bitmap->Fill(kHintBackground);
  HDC dc = bitmap->Dc();
  const ui::UniqueFont font = TahomaBold12(dc);
  HGDIOBJ old = ::SelectObject(dc, font.get());
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, RGB(0, 0, 0));
  RECT r{10, 5, size.cx, size.cy};
  ::DrawTextW(dc, ui::Wide(text), static_cast<int>(text.size()), &r, DT_NOPREFIX);
  ::SelectObject(dc, old);
  return bitmap;
}

TEST_F(HintTest, APathWithAnAmpersandShowsAsItIsInTheLabelAndInItsHint) {
  const std::u16string path = u"C:\\R&D";
  form_.Label1.SetCaption(path);
  form_.Label1.Hint = path;
  HWND label = form_.Label1.Handle();
  EXPECT_NE(::GetWindowLongPtrW(label, GWL_STYLE) & SS_NOPREFIX, 0);

  // The label: as wide as the literal text and drawn as it, '&' and all, no underline.
  HFONT labelFont = form_.Fonts().Get(form_.Label1.Font, form_.Dpi());
  RECT frame{};
  ::GetWindowRect(label, &frame);
  const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
  test::Bitmap shown(size.cx, size.cy);
  ::SendMessageW(label, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(shown.Dc()), PRF_CLIENT);
  test::Bitmap literal(size.cx, size.cy);
  literal.Fill(form_.Color());
  {
    ui::SelectedObject select(literal.Dc(), labelFont);
    ::SetBkMode(literal.Dc(), TRANSPARENT);
    ::SetTextColor(literal.Dc(), 200);
    RECT r{0, 0, size.cx, size.cy};
    ::DrawTextW(literal.Dc(), L"C:\\R&D", -1, &r, DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX);
    RECT measured{0, 0, 0, 0};
    ::DrawTextW(literal.Dc(), L"C:\\R&D", -1, &measured,
                DT_CALCRECT | DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX);
    EXPECT_EQ(size.cx, measured.right) << "the label fits the literal text";
  }
  const RECT all{0, 0, size.cx, size.cy};
  const RECT want = literal.Bounds(200, all);
  const RECT got = shown.Bounds(200, all);
  EXPECT_GT(want.right - want.left, 0);
  EXPECT_EQ(got.left, want.left);
  EXPECT_EQ(got.right, want.right);
  EXPECT_EQ(got.bottom, want.bottom) << "no underline below the text";
  EXPECT_EQ(shown.Count(200, all), literal.Count(200, all));

  // Its hint: as wide as the literal text in the hint's font, and drawn as it.
  MoveOver(form_.Label1);
  EXPECT_EQ(HintWidth, TextWidth(path, DT_NOPREFIX) + 10);
  HWND hint = Show(form_.Label1);
  ASSERT_NE(hint, nullptr);
  const auto onScreen = Capture(hint);
  const auto expected = DrawnLikeTheHint(path, SIZE{onScreen->Width(), onScreen->Height()});
  const RECT hintArea{0, 0, onScreen->Width(), onScreen->Height()};
  const RECT hintWant = expected->Bounds(RGB(0, 0, 0), hintArea);
  const RECT hintGot = onScreen->Bounds(RGB(0, 0, 0), hintArea);
  EXPECT_EQ(hintGot.left, hintWant.left);
  EXPECT_EQ(hintGot.right, hintWant.right);
  EXPECT_EQ(hintGot.bottom, hintWant.bottom);
  EXPECT_EQ(onScreen->Count(RGB(0, 0, 0), hintArea), expected->Count(RGB(0, 0, 0), hintArea));
}

// --- when hints show ---------------------------------------------------------------------------

TEST_F(HintTest, NoHintStaysOverAModalBox) {
  const auto answer = ui::Application->MessageBoxOverride;
  struct Case {
    const char* name;
    std::function<void()> raise;
  };
  const Case cases[] = {
      {"a message box", [] { ui::Application->MessageBox(u"Tekst", u"Podpis", MB_OK); }},
      {"an error of a handler",
       [this] {
         const ui::TNotifyEvent original = form_.Button2.OnClick;
         form_.Button2.OnClick = [](ui::TObject*) { throw ui::Exception(u"Błąd"); };
         ::SendMessageW(form_.Button2.Handle(), BM_CLICK, 0, 0);
         form_.Button2.OnClick = original;
       }},
      {"the close confirmation",
       [this] {
         test::MessageBoxes().answer = IDNO;
         ::SendMessageW(form_.Handle(), WM_CLOSE, 0, 0);
         test::MessageBoxes().answer = IDYES;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::MessageBoxes() = test::MessageBoxLog{};
    HWND hint = Show(form_.Edit1);
    ASSERT_NE(hint, nullptr);
    bool visibleUnderTheBox = true;
    ui::Application->MessageBoxOverride = [&](const std::u16string& text,
                                              const std::u16string& caption, UINT flags) {
      visibleUnderTheBox = ::IsWindowVisible(hint) != FALSE;
      return answer(text, caption, flags);
    };
    c.raise();
    ui::Application->MessageBoxOverride = answer;
    EXPECT_EQ(test::MessageBoxes().shown.size(), 1u);
    EXPECT_FALSE(visibleUnderTheBox);
  }
}

TEST_F(HintTest, NoHintStaysOverTheFolderDialog) {
  HWND hint = Show(form_.Edit2);
  ASSERT_NE(hint, nullptr);
  const DWORD gui = ::GetCurrentThreadId();
  std::atomic<int> visibleUnderTheDialog{-1};
  // The real dialog: another thread waits for it, looks at the hint and cancels it.
  std::thread answerer([&] {
    for (int waited = 0; waited < 30000; waited += 50) {
      HWND dialog = nullptr;
      ::EnumThreadWindows(
          gui,
          [](HWND window, LPARAM found) -> BOOL {
            wchar_t name[16] = {};
            ::GetClassNameW(window, name, 16);
            if (::lstrcmpW(name, L"#32770") != 0 || !::IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&dialog));
      if (dialog != nullptr) {
        ::Sleep(200);
        visibleUnderTheDialog = ::IsWindowVisible(hint) ? 1 : 0;
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      ::Sleep(50);
    }
  });
  form_.Button1.Click();
  answerer.join();
  ASSERT_NE(visibleUnderTheDialog, -1) << "the folder dialog was shown";
  EXPECT_EQ(visibleUnderTheDialog, 0);
  EXPECT_EQ(form_.ListBox1.Items.Count(), 0) << "cancelled";
}

// The hint hides by itself 5 s after it shows; here it must go because another program takes
// the foreground: it is shown fresh just before, seen shown, and must be gone well within those
// 5 s after the other program came to the front.
TEST_F(HintTest, NoHintWhileAnotherProgramIsInTheForeground) {
  wchar_t notepad[MAX_PATH] = {};
  ::GetSystemDirectoryW(notepad, MAX_PATH);
  ::lstrcatW(notepad, L"\\notepad.exe");
  std::optional<test::ChildProcess> other(std::in_place, L"\"" + std::wstring(notepad) + L"\"");
  ASSERT_TRUE(other->Started()) << other->Why();
  ::WaitForInputIdle(other->Handle(), 10000);
  HWND otherWindow = nullptr;
  for (int waited = 0; waited < 10000 && otherWindow == nullptr; waited += 50) {
    test::Pump();
    ::Sleep(50);
    if (HWND window = ::GetForegroundWindow()) {
      DWORD process = 0;
      ::GetWindowThreadProcessId(window, &process);
      if (process == other->Id()) otherWindow = window;
    }
  }
  ASSERT_NE(otherWindow, nullptr) << "the other program came to the foreground";

  // Back in front, a fresh hint; then the other program is brought to the front.
  BringToFront();
  HWND hint = Show(form_.Edit1);
  ASSERT_NE(hint, nullptr);
  ASSERT_TRUE(::IsWindowVisible(hint)) << "shown just before the other program comes";
  const ULONGLONG switched = ::GetTickCount64();
  ASSERT_TRUE(::SetForegroundWindow(otherWindow));
  bool gone = false;
  while (!gone && ::GetTickCount64() - switched < 1500) {
    test::Pump();
    ::Sleep(10);
    gone = ::IsWindowVisible(hint) == FALSE;
  }
  const ULONGLONG goneAfter = ::GetTickCount64() - switched;
  HWND shownBehind = Show(form_.Edit2);
  MouseTo(form_.Memo1);
  const bool shownByTheMachinery = WaitShown(true, 1500);

  other.reset();
  BringToFront();

  EXPECT_TRUE(gone) << "the hint went when the program went to the background";
  EXPECT_LT(goneAfter, 1500u) << "long before its own 5 s";
  EXPECT_EQ(shownBehind, nullptr);
  EXPECT_FALSE(shownByTheMachinery);
  EXPECT_NE(Show(form_.Edit2), nullptr) << "in the foreground again, hints show again";
}

TEST_F(HintTest, AnErrorWhileMakingTheHintWindowIsShownAndTheLoopGoesOn) {
  ui::Application->Hints().Reset();  // the next hint makes its window anew
  {
    const RefusedHintWindows refused;
    MouseTo(form_.Edit1);
    for (int waited = 0; waited < 5000 && test::MessageBoxes().shown.empty(); waited += 20) {
      test::Pump();
      ::Sleep(20);
    }
  }
  ASSERT_EQ(test::MessageBoxes().shown.size(), 1u);
  EXPECT_EQ(test::MessageBoxes().shown[0].text, u"Error creating window.");
  EXPECT_EQ(ui::Application->Hints().Window(), nullptr);

  // The loop went on, and the next hint makes its window.
  MouseTo(form_.Edit2);
  EXPECT_TRUE(WaitShown(true, 3000));
  EXPECT_EQ(ui::Application->Hints().Window()->Caption(), u"Wstaw po");
  EXPECT_EQ(test::MessageBoxes().shown.size(), 1u);
}

// --- one DPI, one layout, one font
// ----------------------------------------------------------------

// On Windows a hint that grows from its provisional 160 pixels has only the strip it gained
// painted again; Wine repaints the whole window, so the paint of such a strip is asked for here.
TEST_F(HintTest, APaintOfAStripOfTheHintDrawsNoSecondCaption) {
  TForm1::SetHintSize(400, 30);
  HWND hint = Show(form_.Edit1);
  ASSERT_NE(hint, nullptr);
  ASSERT_EQ(OuterSize(hint).cx, 400);
  RECT client{};
  ::GetClientRect(hint, &client);
  for (const int left : {158, 60}) {
    SCOPED_TRACE("strip from x = " + std::to_string(left));
    RECT strip{left, 0, client.right, client.bottom};
    ::InvalidateRect(hint, &strip, TRUE);
    ::UpdateWindow(hint);
    const RECT text = TextBounds(hint);
    EXPECT_GE(text.left, 10);
    EXPECT_LE(text.left, 12);
    EXPECT_LE(text.right, 10 + TextWidth(u"Wstaw przed") + 2) << "the caption once, at x = 10";
  }
}

TEST_F(HintTest, TheHintFontIsMadeOncePerDpiInTheFormsCache) {
  // A fresh cache, as after a change of DPI; the controls take their fonts from it.
  ui::FontCache previous;
  std::swap(previous, form_.Fonts());
  form_.FontChanged();
  const std::size_t controls = form_.Fonts().Size();

  ASSERT_NE(Show(form_.Edit1), nullptr);
  EXPECT_EQ(form_.Fonts().Size(), controls + 1) << "the hint's font joined the cache";
  const long gdi = test::GdiObjects();
  for (ui::TWinControl* control :
       {static_cast<ui::TWinControl*>(&form_.Memo1), static_cast<ui::TWinControl*>(&form_.Edit2),
        static_cast<ui::TWinControl*>(&form_.Button3)})
    ASSERT_NE(Show(*control), nullptr);
  MoveOver(form_.Label1);
  EXPECT_EQ(form_.Fonts().Size(), controls + 1) << "measured and drawn in the same font";
  EXPECT_EQ(test::GdiObjects(), gdi);
}

TEST_F(HintTest, MeasuringTheLabelsHintMakesNoWindow) {
  form_.Label1.SetCaption(u"C:\\Dokumenty\\Raporty");
  const WindowCreations creations;
  for (int i = 0; i < 100; ++i) MoveOver(form_.Label1);
  EXPECT_EQ(creations.Made(), 0);
  EXPECT_EQ(HintWidth, TextWidth(u"C:\\Dokumenty\\Raporty", DT_NOPREFIX) + 10);
}

// A process of this binary started at 144 DPI, for the case that needs it: Wine reads the DPI
// when a process starts.
constexpr wchar_t kDpiVariable[] = L"SPISATOR_HINT_TEST_DPI";

bool InProcessAt144Dpi() { return ::GetEnvironmentVariableW(kDpiVariable, nullptr, 0) != 0; }

// Runs this one test again in a process at 144 DPI; its output, and whether it passed.
std::pair<bool, std::string> RunAt144Dpi(const char* testName) {
  test::TempFolder folder;
  const std::u16string log = folder / u"out.txt";
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE out = ::CreateFileW(ui::Wide(log), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             0, nullptr);
  std::wstring filter = L"--gtest_filter=HintTest.";
  for (const char* c = testName; *c != 0; ++c) filter += static_cast<wchar_t>(*c);
  DWORD exitCode = 1;
  {
    const test::LogPixelsSetting dpi(144);
    ::SetEnvironmentVariableW(kDpiVariable, L"144");
    test::ChildOptions options;
    options.output = out;
    const test::ChildProcess child(test::ThisProgramWith(filter), options);
    ::SetEnvironmentVariableW(kDpiVariable, nullptr);
    ::CloseHandle(out);
    if (!child.Started()) return {false, "the process at 144 DPI did not start: " + child.Why()};
    exitCode = child.ExitCode(120000);
  }
  std::string text;
  HANDLE in = ::CreateFileW(ui::Wide(log), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  char chunk[4096];
  DWORD read = 0;
  while (::ReadFile(in, chunk, sizeof(chunk), &read, nullptr) && read > 0) text.append(chunk, read);
  ::CloseHandle(in);
  return {exitCode == 0 && text.find("[  PASSED  ] 1 test") != std::string::npos, text};
}

// Wine gives every window the system's DPI, so a hint on a monitor of another scale than the
// one the program started on (where GetDeviceCaps and the window's DPI differ) cannot be made
// here; at 144 DPI the whole hint must follow that one DPI.
TEST_F(HintTest, At150PercentTheWholeHintFollowsTheWindowsDpi) {
  if (!InProcessAt144Dpi()) {
    const auto [passed, output] =
        RunAt144Dpi(testing::UnitTest::GetInstance()->current_test_info()->name());
    EXPECT_TRUE(passed) << output;
    return;
  }
  ASSERT_EQ(form_.Dpi(), 144);
  const auto at = [](int pixels96) { return ::MulDiv(pixels96, 144, 96); };

  TForm1::SetHintSize(0, 0);
  HWND hint = Show(form_.Edit2);
  ASSERT_NE(hint, nullptr);
  ASSERT_EQ(static_cast<int>(::GetDpiForWindow(hint)), 144);
  EXPECT_EQ(OuterSize(hint).cx, at(160)) << "the provisional width";
  EXPECT_EQ(OuterSize(hint).cy, at(30) + at(4)) << "the provisional height";

  MoveOver(form_.Edit1);
  EXPECT_EQ(HintWidth, at(120));
  hint = Show(form_.Edit1);
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(OuterSize(hint).cx, at(120));
  EXPECT_EQ(OuterSize(hint).cy, at(30));

  TForm1::SetHintSize(at(300), at(30));  // room for the whole text
  hint = Show(form_.Edit1);
  ASSERT_NE(hint, nullptr);
  const RECT text = TextBounds(hint);
  EXPECT_GE(text.left, at(10));
  EXPECT_LE(text.left, at(10) + 2);
  EXPECT_GE(text.top, at(5));
  EXPECT_LE(text.top, at(5) + 5);
  EXPECT_LE(text.right - text.left, TextWidth(u"Wstaw przed"));
  EXPECT_GE(text.right - text.left, TextWidth(u"Wstaw przed") - 4) << "the 12-point font at 144";

  EXPECT_EQ(TForm1::MeasureCaptionWidth(&form_, u"C:\\R&D"),
            TextWidth(u"C:\\R&D", DT_NOPREFIX) + at(10));
}

}  // namespace
