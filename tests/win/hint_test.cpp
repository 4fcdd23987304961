// The program's hint window: the sizes each control stores, the window as it is shown and
// painted, and the machinery that shows and hides it.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include <gtest/gtest.h>

#include <memory>

#include "support/app_fixture.h"
#include "resources.h"
#include "bitmap.h"
#include "view/hint_window.h"
#include "ui/text_convert.h"

namespace {

constexpr COLORREF kHintBackground = RGB(255, 255, 225);

// Width of `text` in Tahoma 12 pt bold as a label measures it (accelerator marks handled).
int TextWidth(const std::u16string& text, UINT format = 0) {
  HDC screen = ::GetDC(nullptr);
  LOGFONTW lf{};
  lf.lfHeight = -::MulDiv(12, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = DEFAULT_CHARSET;
  ::lstrcpyW(lf.lfFaceName, L"Tahoma");
  HFONT font = ::CreateFontIndirectW(&lf);
  HGDIOBJ old = ::SelectObject(screen, font);
  RECT r{0, 0, 0, 0};
  ::DrawTextW(screen, ui::Wide(text), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_EXPANDTABS | format);
  ::SelectObject(screen, old);
  ::DeleteObject(font);
  ::ReleaseDC(nullptr, screen);
  return r.right - r.left;
}

void MoveOver(const ui::TWinControl& control) {
  ::SendMessageW(control.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
}

class HintTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ResetForm(form_);
    ui::Application->Hints().Hide();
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
  // The hint's client area as it is on screen.
  static std::unique_ptr<test::Bitmap> Capture(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    auto bitmap = std::make_unique<test::Bitmap>(client.right, client.bottom);
    HDC dc = ::GetDC(window);
    ::BitBlt(bitmap->Dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ::ReleaseDC(window, dc);
    return bitmap;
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

TEST_F(HintTest, LabelWidthHandlesAccelMarksAndTheEmptyCaption) {
  EXPECT_EQ(TForm1::MeasureCaptionWidth(&form_, u"C:\\a&b"),
            TextWidth(u"C:\\ab", DT_NOPREFIX) + 10);
  EXPECT_EQ(TForm1::MeasureCaptionWidth(&form_, u"a&&b"), TextWidth(u"a&b", DT_NOPREFIX) + 10);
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
  const RECT text = TextBounds(hint);
  EXPECT_GE(text.left, 10);
  EXPECT_LE(text.left, 12) << "text from x = 10";
  EXPECT_GE(text.top, 5);
  EXPECT_LE(text.top, 9) << "text from y = 5";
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
  ::SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dwFlags = MOUSEEVENTF_MOVE;
  Input(move);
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
  INPUT click{};
  click.type = INPUT_MOUSE;
  click.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  Input(click);
  click.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  Input(click);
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

}  // namespace
