// The main window as it starts: the control table, the form's settings, the tab order, the
// keyboard, and the close query.
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <oleacc.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/app_fixture.h"
#include "core/progress_text.h"
#include "bitmap.h"
#include "host.h"
#include "temp_folder.h"
#include "ui/handle.h"
#include "ui/accessibility.h"
#include "ui/text_convert.h"

namespace {

std::u16string ClassOf(HWND window) {
  wchar_t name[64]{};
  ::GetClassNameW(window, name, 64);
  return ui::FromWide(name);
}

std::u16string TextOf(HWND window) {
  wchar_t text[512]{};
  ::GetWindowTextW(window, text, 512);
  return ui::FromWide(text);
}

// The style holds `bits`, and its type field (the bits of `typeMask`) is exactly the type in
// `bits`: a push button's type is 0, so only the type field can tell it from a check box.
bool HasStyle(DWORD style, DWORD bits, DWORD typeMask) {
  return (style & (bits | typeMask)) == bits;
}

RECT ClientRectIn(HWND parent, HWND child) {
  RECT r{};
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class FormTest : public testing::Test {
 protected:
  void SetUp() override { test::ResetForm(form_); }
  TForm1& form_ = test::Form();
};

TEST_F(FormTest, ControlsMatchTheTable) {
  struct Expected {
    const char* name;
    ui::TWinControl* control;
    std::u16string windowClass;
    RECT rect;  // left, top, right, bottom
    std::u16string text;
    DWORD styleBits;
    DWORD typeMask;  // the type field that must equal the type in styleBits; 0: bits only
  };
  TForm1& f = form_;
  const Expected table[] = {
      {"ListBox1",
       &f.ListBox1,
       u"ListBox",
       {8, 8, 642, 364},
       u"",
       LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY,
       0},
      {"Button1", &f.Button1, u"Button", {8, 523, 83, 548}, u"Wczytaj", BS_PUSHBUTTON, BS_TYPEMASK},
      {"CheckBox1",
       &f.CheckBox1,
       u"Button",
       {8, 393, 169, 410},
       u"Pokaż foldery, inaczej pliki",
       BS_AUTOCHECKBOX,
       BS_TYPEMASK},
      {"CheckBox2",
       &f.CheckBox2,
       u"Button",
       {8, 416, 169, 433},
       u"Pokaż katalogi systemowe",
       BS_AUTOCHECKBOX,
       BS_TYPEMASK},
      {"Button2",
       &f.Button2,
       u"Button",
       {89, 522, 164, 547},
       u"Do schowka",
       BS_PUSHBUTTON,
       BS_TYPEMASK},
      {"Edit1", &f.Edit1, u"Edit", {8, 485, 248, 506}, u"", ES_AUTOHSCROLL, 0},
      {"Edit2", &f.Edit2, u"Edit", {254, 485, 494, 506}, u"", ES_AUTOHSCROLL, 0},
      {"CheckBox3",
       &f.CheckBox3,
       u"Button",
       {8, 439, 153, 456},
       u"Numeruj od początku",
       BS_AUTOCHECKBOX,
       BS_TYPEMASK},
      {"Bevel1", &f.Bevel1, u"Static", {8, 514, 642, 516}, u"", SS_ETCHEDHORZ, SS_TYPEMASK},
      {"CheckBox4",
       &f.CheckBox4,
       u"Button",
       {8, 462, 217, 479},
       u"Wstaw nazwę i zakończ tagiem < \\ a >",
       BS_AUTOCHECKBOX,
       BS_TYPEMASK},
      {"CheckBox5",
       &f.CheckBox5,
       u"Button",
       {254, 462, 473, 479},
       u".... i pomniejsz o rozszerzenie pliku",
       BS_AUTOCHECKBOX,
       BS_TYPEMASK},
      {"Memo1", &f.Memo1, u"Edit", {508, 370, 642, 489}, u"", ES_MULTILINE | WS_VSCROLL, 0},
      {"CheckBox6",
       &f.CheckBox6,
       u"Button",
       {508, 493, 655, 510},
       u"Wyłączając rozszerzenie",
       BS_AUTOCHECKBOX,
       BS_TYPEMASK},
      {"Bevel2", &f.Bevel2, u"Static", {500, 370, 502, 506}, u"", SS_ETCHEDVERT, SS_TYPEMASK},
      {"Button3",
       &f.Button3,
       u"Button",
       {170, 522, 245, 547},
       u"Jako linię",
       BS_PUSHBUTTON,
       BS_TYPEMASK},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.name);
    HWND window = e.control->Handle();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(::GetParent(window), form_.Handle());
    EXPECT_EQ(ClassOf(window), e.windowClass);
    const RECT r = ClientRectIn(form_.Handle(), window);
    EXPECT_EQ(r.left, e.rect.left);
    EXPECT_EQ(r.top, e.rect.top);
    EXPECT_EQ(r.right, e.rect.right);
    EXPECT_EQ(r.bottom, e.rect.bottom);
    EXPECT_EQ(TextOf(window), e.text);
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
    EXPECT_TRUE(HasStyle(style, e.styleBits, e.typeMask)) << std::hex << style;
    EXPECT_TRUE(style & WS_VISIBLE);
  }

  // The check tells the kinds apart: a check box is no push button, a push button no check box.
  const auto styleOf = [](const ui::TWinControl& c) {
    return static_cast<DWORD>(::GetWindowLongPtrW(c.Handle(), GWL_STYLE));
  };
  EXPECT_FALSE(HasStyle(styleOf(f.CheckBox1), BS_PUSHBUTTON, BS_TYPEMASK));
  EXPECT_FALSE(HasStyle(styleOf(f.Button1), BS_AUTOCHECKBOX, BS_TYPEMASK));
  EXPECT_FALSE(HasStyle(styleOf(f.Bevel1), SS_ETCHEDVERT, SS_TYPEMASK));

  // The label sizes itself to its caption; the combo box is a list without free text.
  EXPECT_EQ(ClassOf(f.Label1.Handle()), u"Static");
  EXPECT_EQ(TextOf(f.Label1.Handle()), u"Katalog");
  const RECT label = ClientRectIn(form_.Handle(), f.Label1.Handle());
  EXPECT_EQ(label.left, 8);
  EXPECT_EQ(label.top, 373);
  EXPECT_EQ(label.right - label.left, f.Label1.MeasuredWidth());
  EXPECT_GT(f.Label1.MeasuredWidth(), 20);
  const RECT combo = ClientRectIn(form_.Handle(), f.ComboBox1.Handle());
  EXPECT_EQ(combo.left, 508);
  EXPECT_EQ(combo.top, 525);
  EXPECT_EQ(combo.right, 642);
  EXPECT_EQ(ClassOf(f.ComboBox1.Handle()), u"ComboBox");
  EXPECT_EQ(::GetWindowLongPtrW(f.ComboBox1.Handle(), GWL_STYLE) & 3, CBS_DROPDOWNLIST);
}

TEST_F(FormTest, StartsWithTheTablesStatesAndTexts) {
  // Read as the window was made, before the fixture emptied the list and the label's hint.
  EXPECT_EQ(test::AtStart().rows, 0);
  EXPECT_EQ(test::AtStart().sizeLabels, 0);
  EXPECT_NE(form_.ClipboardObj, nullptr);
  EXPECT_EQ(::SendMessageW(form_.ListBox1.Handle(), LB_GETITEMHEIGHT, 0, 0), 30);
  // The check states, the combo's choice and the label's first caption are read from a freshly
  // started program, before anything has written them (the end-to-end
  // AFreshStartShowsTheTablesStatesAndTexts): here the fixture has already set them.

  const std::vector<std::u16string> items{u"Nie wyróżniaj plików", u"Wyróżnij  pliki w B",
                                          u"Wyróżnij  pliki w KB", u"Wyróżnij  pliki w MB",
                                          u"Wyróżnij  pliki w GB", u"Wyróżnij  pliki N\\A"};
  HWND combo = form_.ComboBox1.Handle();
  ASSERT_EQ(::SendMessageW(combo, CB_GETCOUNT, 0, 0), 6);
  for (int i = 0; i < 6; ++i) {
    wchar_t text[64]{};
    ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(ui::FromWide(text), items[static_cast<std::size_t>(i)]) << i;
  }

  // Hints: five controls show them, three with a text from the start.
  EXPECT_EQ(form_.Edit1.Hint, u"Wstaw przed");
  EXPECT_EQ(form_.Edit2.Hint, u"Wstaw po");
  EXPECT_EQ(form_.Memo1.Hint, u"Szukaj tylko z rozszerzeniem ....");
  EXPECT_EQ(form_.Button3.Hint,
            u"Kopiuje listę do schowka jako jedną linię oddzieloną znakami z pola 'Wstaw przed'");
  EXPECT_TRUE(test::AtStart().labelShowsHint);
  EXPECT_EQ(test::AtStart().labelHint, u"") << "the label's hint is the listed folder's path";
  for (ui::TWinControl* quiet : std::initializer_list<ui::TWinControl*>{
           &form_.ListBox1, &form_.Button1, &form_.Button2, &form_.CheckBox1, &form_.ComboBox1})
    EXPECT_FALSE(quiet->ShowHint);
}

// The list is asked for its row height while it is made; the answer is the list's own height,
// whatever it is at the time.
TEST_F(FormTest, MeasuringTheListGivesItsRowHeight) {
  TForm1& f = form_;
  for (const int height : {30, 17}) {
    f.ListBox1.SetItemHeight(height);
    MEASUREITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = static_cast<UINT>(::GetDlgCtrlID(f.ListBox1.Handle()));
    ::SendMessageW(f.Handle(), WM_MEASUREITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.itemHeight, static_cast<UINT>(ui::Scale(height, f.Dpi()))) << height;
  }
  f.ListBox1.SetItemHeight(30);
}

TEST_F(FormTest, WindowHasItsCaptionSizeBorderColourFontAndPlace) {
  HWND window = form_.Handle();
  EXPECT_EQ(TextOf(window), u"Spisator ....");
  RECT client{};
  ::GetClientRect(window, &client);
  EXPECT_EQ(client.right, 650);
  EXPECT_EQ(client.bottom, 555);
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_EQ(form_.Color(), 15456195u);
  EXPECT_NE(::GetClassLongPtrW(window, GCLP_HICON), 0) << "the window carries its icon";

  // Centred by the client size, each half truncated: 1920 x 1080 gives 635, 263.
  EXPECT_EQ(form_.Left(), ::GetSystemMetrics(SM_CXSCREEN) / 2 - 650 / 2);
  EXPECT_EQ(form_.Top(), ::GetSystemMetrics(SM_CYSCREEN) / 2 - 555 / 2);

  struct FontCase {
    const char* name;
    HWND control;
    LONG weight;
  };
  for (const FontCase& c : {FontCase{"button", form_.Button1.Handle(), FW_NORMAL},
                            FontCase{"check box", form_.CheckBox1.Handle(), FW_NORMAL},
                            FontCase{"label", form_.Label1.Handle(), FW_BOLD}}) {
    SCOPED_TRACE(c.name);
    LOGFONTW font{};
    ASSERT_TRUE(::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(c.control, WM_GETFONT, 0, 0)),
                             sizeof(font), &font));
    EXPECT_EQ(ui::FromWide(font.lfFaceName), u"Tahoma");
    EXPECT_EQ(font.lfHeight, -11);
    EXPECT_EQ(font.lfWeight, c.weight);
  }
  EXPECT_EQ(form_.Label1.Font.Color, 200u);
}

TEST_F(FormTest, AWindowPartlyOffTheWorkAreaIsMovedBackIntoIt) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ASSERT_TRUE(
      ::GetMonitorInfoW(::MonitorFromWindow(form_.Handle(), MONITOR_DEFAULTTONEAREST), &monitor));
  const RECT work = monitor.rcWork;
  RECT frame{};
  ::GetWindowRect(form_.Handle(), &frame);
  const LONG width = frame.right - frame.left;
  const LONG height = frame.bottom - frame.top;
  struct Case {
    const char* name;
    POINT from;
    POINT expected;
  };
  const Case cases[] = {
      {"inside stays", {work.left + 20, work.top + 30}, {work.left + 20, work.top + 30}},
      {"above the top", {work.left + 20, work.top - 40}, {work.left + 20, work.top}},
      {"below the bottom",
       {work.left + 20, work.bottom - height / 2},
       {work.left + 20, work.bottom - height}},
      {"left of the left edge", {work.left - 100, work.top + 30}, {work.left, work.top + 30}},
      {"past the right edge",
       {work.right - width / 2, work.top + 30},
       {work.right - width, work.top + 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form_.SetLeft(c.from.x);
    form_.SetTop(c.from.y);
    form_.MoveIntoWorkArea();
    EXPECT_EQ(form_.Left(), c.expected.x);
    EXPECT_EQ(form_.Top(), c.expected.y);
  }

  // Back where the program starts: centred, and inside already.
  TForm1::CenterOnScreen(&form_);
  form_.MoveIntoWorkArea();
  EXPECT_EQ(form_.Left(), ::GetSystemMetrics(SM_CXSCREEN) / 2 - 650 / 2);
  EXPECT_EQ(form_.Top(), ::GetSystemMetrics(SM_CYSCREEN) / 2 - 555 / 2);
}

TEST_F(FormTest, LabelIsDrawnInDarkRedOnTheFormColour) {
  form_.Label1.SetCaption(u"WWWWWWWW");
  ::RedrawWindow(form_.Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  const ui::WindowDc screenOwner(form_.Label1.Handle());
  HDC screen = screenOwner.get();
  int red = 0;
  int background = 0;
  for (int x = 0; x < form_.Label1.MeasuredWidth(); ++x)
    for (int y = 0; y < form_.Label1.MeasuredHeight(); ++y) {
      const COLORREF c = ::GetPixel(screen, x, y);
      if (c == RGB(200, 0, 0)) ++red;
      if (c == RGB(195, 215, 235)) ++background;
    }
  EXPECT_GT(red, 20);
  EXPECT_GT(background, 20);
}

// What the screen shows in `control`'s window rectangle.
void CopyFromScreen(const ui::TWinControl& control, test::Bitmap& into) {
  RECT r{};
  ::GetWindowRect(control.Handle(), &r);
  const ui::WindowDc screenOwner(nullptr);
  HDC screen = screenOwner.get();
  ::BitBlt(into.Dc(), 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
}

TEST_F(FormTest, ALongPathInTheLabelStaysBeneathTheBevelAndTheMemo) {
  const COLORREF labelRed = RGB(200, 0, 0);
  test::TempFolder temp;
  const std::u16string folder = temp / std::u16string(110, u'W');
  temp.Folder(std::u16string(110, u'W'));
  const auto dialog = form_.BrowseForFolder;
  form_.BrowseForFolder = [&folder](BROWSEINFOW&) -> PIDLIST_ABSOLUTE {
    return ::ILCreateFromPathW(ui::Wide(folder));
  };
  form_.Button1.Click();
  ASSERT_TRUE(test::WaitForLoad(form_));
  form_.BrowseForFolder = dialog;
  ASSERT_EQ(form_.Label1.Caption(), folder);
  const RECT label = ClientRectIn(form_.Handle(), form_.Label1.Handle());
  ASSERT_GT(label.right, ClientRectIn(form_.Handle(), form_.Memo1.Handle()).right)
      << "the label reaches across the memo";

  // The label paints last, as it does when its caption changes under a memo already drawn.
  ::RedrawWindow(form_.Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  ::RedrawWindow(form_.Label1.Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // Pixels of the label's colour the screen shows in `control`'s rectangle.
  const auto redShownIn = [&](const ui::TWinControl& control) {
    test::Bitmap shown(650, 140);
    CopyFromScreen(control, shown);
    return shown.Count(labelRed, RECT{0, 0, 650, 140});
  };
  // Under Wine what is painted reaches the screen at the next flush of the window's surface,
  // which on a busy machine comes late: the screen is read once it shows the label.
  EXPECT_TRUE(test::PumpUntil([&] { return redShownIn(form_.Label1) >= 100; }, 10000))
      << "the label's paint reached the screen";
  struct Case {
    const char* name;
    const ui::TWinControl* control;
    int red;  // pixels of the label's colour expected at least (0: none at all)
  };
  for (const Case& c : {Case{"Label1", &form_.Label1, 100}, Case{"Bevel2", &form_.Bevel2, 0},
                        Case{"Memo1", &form_.Memo1, 0}}) {
    SCOPED_TRACE(c.name);
    const int red = redShownIn(*c.control);
    if (c.red == 0)
      EXPECT_EQ(red, 0);
    else
      EXPECT_GE(red, c.red);
  }
}

TEST_F(FormTest, TabVisitsTheControlsInTheTablesOrder) {
  TForm1& f = form_;
  const std::vector<HWND> order{f.ListBox1.Handle(),  f.Button1.Handle(),   f.CheckBox1.Handle(),
                                f.CheckBox2.Handle(), f.Button2.Handle(),   f.Edit1.Handle(),
                                f.Edit2.Handle(),     f.CheckBox3.Handle(), f.CheckBox4.Handle(),
                                f.CheckBox5.Handle(), f.Memo1.Handle(),     f.CheckBox6.Handle(),
                                f.ComboBox1.Handle(), f.Button3.Handle()};
  for (std::size_t i = 0; i < order.size(); ++i) {
    HWND next = ::GetNextDlgTabItem(f.Handle(), order[i], FALSE);
    EXPECT_EQ(next, order[(i + 1) % order.size()]) << "after tab position " << i;
    HWND previous = ::GetNextDlgTabItem(f.Handle(), order[i], TRUE);
    EXPECT_EQ(previous, order[(i + order.size() - 1) % order.size()])
        << "before tab position " << i;
  }
}

void Key(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  ::SendInput(1, &input, sizeof(input));
}

void Press(WORD key, bool shift = false) {
  if (shift) Key(VK_SHIFT, false);
  Key(key, false);
  Key(key, true);
  if (shift) Key(VK_SHIFT, true);
  for (int i = 0; i < 5; ++i) {
    test::Pump();
    ::Sleep(10);
  }
}

TEST_F(FormTest, KeyboardMovesFocusTogglesAndPresses) {
  TForm1& f = form_;
  ::SetForegroundWindow(f.Handle());
  ::SetFocus(f.ListBox1.Handle());
  test::Pump();
  ASSERT_EQ(::GetFocus(), f.ListBox1.Handle());

  Press(VK_TAB);
  EXPECT_EQ(::GetFocus(), f.Button1.Handle());
  Press(VK_TAB);
  EXPECT_EQ(::GetFocus(), f.CheckBox1.Handle());
  Press(VK_SPACE);
  EXPECT_FALSE(f.CheckBox1.Checked()) << "Space toggles the focused check box";
  Press(VK_TAB, true);
  EXPECT_EQ(::GetFocus(), f.Button1.Handle()) << "Shift+Tab goes back";

  // Enter and Space press the focused button: "Do schowka" copies and beeps.
  ::SetFocus(f.Button2.Handle());
  Press(VK_RETURN);
  EXPECT_EQ(test::Beeps(), 1);
  Press(VK_SPACE);
  EXPECT_EQ(test::Beeps(), 2);

  // Tab leaves the multi-line memo too.
  ::SetFocus(f.Memo1.Handle());
  Press(VK_TAB);
  EXPECT_EQ(::GetFocus(), f.CheckBox6.Handle());
}

// Activated while minimised, the form leaves the focus alone; restored, it gives the focus back
// to the control that had it. The messages are sent as the system sends them: Wine under Xvfb
// has no window manager to minimise the window for real.
TEST_F(FormTest, ActivatedWhileMinimisedTheFocusWaitsForTheRestore) {
  TForm1& f = form_;
  ::SetForegroundWindow(f.Handle());
  ::SetFocus(f.Button2.Handle());
  test::Pump();
  ASSERT_EQ(::GetFocus(), f.Button2.Handle());
  ::SendMessageW(f.Handle(), WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);

  ::SetFocus(f.Handle());
  ::SendMessageW(f.Handle(), WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0);
  EXPECT_EQ(::GetFocus(), f.Handle()) << "no control of a minimised window takes the focus";

  ::SendMessageW(f.Handle(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(f.ClientWidth(), f.ClientHeight()));
  EXPECT_EQ(::GetFocus(), f.Button2.Handle()) << "restored, the form gives the focus back";

  // Activated as it is, the form gives the focus back at once.
  ::SendMessageW(f.Handle(), WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
  ::SetFocus(f.Handle());
  ::SendMessageW(f.Handle(), WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
  EXPECT_EQ(::GetFocus(), f.Button2.Handle());
}

// Posts a key to `window` as the keyboard would, so that it reaches the window through the
// application's loop and IsDialogMessageW.
void PostKey(HWND window, WORD key) {
  const UINT scan = ::MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
  ::PostMessageW(window, WM_KEYDOWN, key, static_cast<LPARAM>(1 | (scan << 16)));
  ::PostMessageW(window, WM_KEYUP, key, static_cast<LPARAM>(1 | (scan << 16) | 0xC0000000u));
  for (int i = 0; i < 5; ++i) {
    test::Pump();
    ::Sleep(10);
  }
}

TEST_F(FormTest, EscInAnEditDoesNothingAndTheCloseBoxStillAsks) {
  TForm1& f = form_;
  // Were the program asked to close, No keeps it for the other tests.
  test::MessageBoxes().answer = IDNO;
  ::SetForegroundWindow(f.Handle());
  struct Case {
    const char* name;
    ui::TWinControl* edit;
  };
  struct Way {
    const char* name;
    void (*press)(HWND edit);
  };
  const Way ways[] = {{"pressed", [](HWND) { Press(VK_ESCAPE); }},
                      {"posted", [](HWND edit) { PostKey(edit, VK_ESCAPE); }}};
  for (const Case& c : {Case{"Edit1", &f.Edit1}, Case{"Edit2", &f.Edit2}, Case{"Memo1", &f.Memo1}})
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(c.name) + ", key " + way.name);
      c.edit->SetCaption(u"abc");
      ::SetFocus(c.edit->Handle());
      test::Pump();
      ASSERT_EQ(::GetFocus(), c.edit->Handle());

      way.press(c.edit->Handle());
      EXPECT_TRUE(test::MessageBoxes().shown.empty()) << "Esc asked to close the program";
      EXPECT_TRUE(::IsWindowVisible(f.Handle()));
      EXPECT_EQ(c.edit->Caption(), u"abc");
      EXPECT_EQ(::GetFocus(), c.edit->Handle());
      test::MessageBoxes().shown.clear();
    }

  // Alt+F4 and the close box still ask, whatever has the focus.
  ::SetFocus(f.Memo1.Handle());
  test::Pump();
  Key(VK_MENU, false);
  Press(VK_F4);
  Key(VK_MENU, true);
  test::Pump();
  EXPECT_EQ(test::MessageBoxes().shown.size(), 1u) << "Alt+F4";
  ::SendMessageW(f.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_EQ(test::MessageBoxes().shown.size(), 2u) << "the close box";
  EXPECT_EQ(test::MessageBoxes().shown[1].caption, u"Potwierdź zamknięcie programu");
  EXPECT_TRUE(::IsWindowVisible(f.Handle()));
}

TEST_F(FormTest, CloseAsksAndNoKeepsEverything) {
  form_.Edit1.SetCaption(u"keep me");
  form_.ListBox1.Items.Add(u"row");
  form_.SizeLabels->Add(u"N\\A");
  test::MessageBoxes().answer = IDNO;

  ::SendMessageW(form_.Handle(), WM_CLOSE, 0, 0);
  ASSERT_EQ(test::MessageBoxes().shown.size(), 1u);
  const test::ShownMessage& box = test::MessageBoxes().shown[0];
  EXPECT_EQ(box.text, u"Na pewno chcesz zamknąć program ?");
  EXPECT_EQ(box.caption, u"Potwierdź zamknięcie programu");
  EXPECT_EQ(box.flags, 68u);
  EXPECT_TRUE(::IsWindow(form_.Handle()));
  EXPECT_TRUE(::IsWindowVisible(form_.Handle()));
  EXPECT_EQ(form_.Edit1.Caption(), u"keep me");
  EXPECT_EQ(form_.ListBox1.Items.Count(), 1);

  // The end of the session asks the same; No refuses it, Yes allows it.
  EXPECT_EQ(::SendMessageW(form_.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), FALSE);
  test::MessageBoxes().answer = IDYES;
  EXPECT_EQ(::SendMessageW(form_.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  EXPECT_EQ(test::MessageBoxes().shown.size(), 3u);
  EXPECT_TRUE(::IsWindow(form_.Handle()));

  // A box that could not be shown (0) lets the close go ahead.
  test::MessageBoxes().answer = 0;
  EXPECT_TRUE(form_.ConfirmClose());
}

// With ENDSESSION_CRITICAL the system ends the program whatever it answers, behind a shutdown
// screen that would hide the box: nothing is asked. Every other end of the session asks.
TEST_F(FormTest, ACriticalEndOfTheSessionAsksNothing) {
  test::MessageBoxes().answer = IDNO;
  EXPECT_EQ(::SendMessageW(form_.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_CRITICAL), TRUE);
  EXPECT_EQ(::SendMessageW(form_.Handle(), WM_QUERYENDSESSION, 0,
                           ENDSESSION_CRITICAL | ENDSESSION_LOGOFF),
            TRUE);
  EXPECT_TRUE(test::MessageBoxes().shown.empty());
  EXPECT_EQ(::SendMessageW(form_.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP), FALSE);
  EXPECT_EQ(test::MessageBoxes().shown.size(), 1u);
}

// An end of the session that asks gives Windows its reason while the question is up, and takes it
// back once answered; a critical end asks nothing and gives no reason. Wine has no shutdown page
// (its ShutdownBlockReasonCreate fails with ERROR_CALL_NOT_IMPLEMENTED), so the calls are
// recorded in place of the system's.
TEST_F(FormTest, TheEndOfTheSessionGivesItsReasonWhileTheCloseQuestionIsUp) {
  std::vector<std::string> calls;
  const ui::TForm::ShutdownBlockCalls system = form_.ShutdownBlock;
  form_.ShutdownBlock.Create = [&](HWND window, LPCWSTR reason) {
    EXPECT_EQ(window, form_.Handle());
    EXPECT_EQ(ui::FromWide(reason), u"Spisator pyta, czy zamknąć program.");
    calls.push_back("create, boxes " + std::to_string(test::MessageBoxes().shown.size()));
    return TRUE;
  };
  form_.ShutdownBlock.Destroy = [&](HWND window) {
    EXPECT_EQ(window, form_.Handle());
    calls.push_back("destroy, boxes " + std::to_string(test::MessageBoxes().shown.size()));
    return TRUE;
  };
  const struct {
    const char* name;
    LPARAM flags;
    int answer;
    LRESULT result;
    std::vector<std::string> calls;
  } cases[] = {
      {"log-off, No", ENDSESSION_LOGOFF, IDNO, FALSE, {"create, boxes 0", "destroy, boxes 1"}},
      {"shut-down, Yes", 0, IDYES, TRUE, {"create, boxes 0", "destroy, boxes 1"}},
      {"critical", ENDSESSION_CRITICAL, IDNO, TRUE, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    test::MessageBoxes() = test::MessageBoxLog{};
    test::MessageBoxes().answer = c.answer;
    EXPECT_EQ(::SendMessageW(form_.Handle(), WM_QUERYENDSESSION, 0, c.flags), c.result);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(test::MessageBoxes().shown.size(), c.calls.empty() ? 0u : 1u);
  }
  form_.ShutdownBlock = system;
}

// Windows sends WM_SYSCOLORCHANGE to top-level windows only; the form passes it to each of its
// controls, once. Wine's controls read the system's colours afresh at every paint, so a control
// that missed the message would look right here: the messages themselves are what is checked.
TEST_F(FormTest, AColourChangeReachesEveryControl) {
  static std::map<HWND, int>* received = nullptr;
  std::map<HWND, int> seen;
  received = &seen;
  HHOOK hook = ::SetWindowsHookExW(
      WH_CALLWNDPROC,
      [](int code, WPARAM w, LPARAM l) -> LRESULT {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(l);
        if (code == HC_ACTION && sent->message == WM_SYSCOLORCHANGE && received != nullptr)
          ++(*received)[sent->hwnd];
        return ::CallNextHookEx(nullptr, code, w, l);
      },
      nullptr, ::GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  ::SendMessageW(form_.Handle(), WM_SYSCOLORCHANGE, 0, 0);
  ::UnhookWindowsHookEx(hook);
  received = nullptr;

  EXPECT_EQ(seen[form_.Handle()], 1);
  int controls = 0;
  for (HWND child = ::GetWindow(form_.Handle(), GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    SCOPED_TRACE("control id " + std::to_string(::GetDlgCtrlID(child)));
    EXPECT_EQ(seen[child], 1);
    ++controls;
  }
  EXPECT_EQ(controls, 17);
}

// Moving to a monitor of another DPI: the system asks for the frame at the new DPI first, and the
// rectangle it then suggests must already be the final one, so the window stays where it was put
// (the frame is the design client area of 650 x 555 scaled to the DPI, with the frame's metrics
// at that DPI).
TEST_F(FormTest, TheFrameForAnotherDpiIsExactlyTheOneTheWindowTakesThere) {
  const LONG style = ::GetWindowLongW(form_.Handle(), GWL_STYLE);
  const LONG exStyle = ::GetWindowLongW(form_.Handle(), GWL_EXSTYLE);
  const int startDpi = form_.Dpi();
  const struct {
    UINT dpi;
    SIZE client;
  } cases[] = {{144, {975, 833}}, {120, {813, 694}}};  // frames that fit the test's screen
  RECT start{};
  ::GetWindowRect(form_.Handle(), &start);
  ::SetWindowPos(form_.Handle(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    RECT expected{0, 0, c.client.cx, c.client.cy};
    ASSERT_TRUE(::AdjustWindowRectExForDpi(&expected, static_cast<DWORD>(style), FALSE,
                                           static_cast<DWORD>(exStyle), c.dpi));
    SIZE frame{0, 0};
    ASSERT_EQ(::SendMessageW(form_.Handle(), WM_GETDPISCALEDSIZE, c.dpi,
                             reinterpret_cast<LPARAM>(&frame)),
              TRUE);
    EXPECT_EQ(frame.cx, expected.right - expected.left);
    EXPECT_EQ(frame.cy, expected.bottom - expected.top);

    RECT before{};
    ::GetWindowRect(form_.Handle(), &before);
    RECT suggested{before.left, before.top, before.left + frame.cx, before.top + frame.cy};
    ::SendMessageW(form_.Handle(), WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi),
                   reinterpret_cast<LPARAM>(&suggested));
    RECT after{};
    ::GetWindowRect(form_.Handle(), &after);
    EXPECT_EQ(after.left, suggested.left);
    EXPECT_EQ(after.top, suggested.top);
    EXPECT_EQ(after.right, suggested.right) << "no resize after the move";
    EXPECT_EQ(after.bottom, suggested.bottom);
    // The client area inside that frame is the design size at the new DPI only where the
    // window's frame really takes the new DPI's metrics: Wine keeps a window's frame at the DPI
    // it started with, so the client is not compared here.
  }
  test::MoveToDpi(form_, startDpi, {start.left, start.top});
  EXPECT_EQ(form_.ClientWidth(), ui::Scale(650, startDpi));
}

// After a move to a monitor of another DPI every control sits at its design place scaled to the
// new DPI, in fonts made for it, and the list's rows are as tall as the new DPI makes them; back
// at the first DPI, everything is as it was. Wine keeps every window at the system's DPI, so the
// move is told to the form by WM_DPICHANGED, as Windows tells it.
TEST_F(FormTest, AfterADpiChangeTheControlsTheirFontsAndTheRowsTakeTheNewDpi) {
  const int startDpi = form_.Dpi();
  RECT start{};
  ::GetWindowRect(form_.Handle(), &start);
  const auto moveTo = [&](int dpi) { test::MoveToDpi(form_, dpi, {start.left, start.top}); };
  const auto fontHeight = [](HWND window) {
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
    return handle != nullptr && ::GetObjectW(handle, sizeof(font), &font) != 0 ? font.lfHeight : 0;
  };
  ui::TWinControl* const controls[] = {
      &form_.ListBox1,  &form_.Label1,    &form_.Button1, &form_.CheckBox1, &form_.CheckBox2,
      &form_.Button2,   &form_.Edit1,     &form_.Edit2,   &form_.CheckBox3, &form_.Bevel1,
      &form_.CheckBox4, &form_.CheckBox5, &form_.Memo1,   &form_.CheckBox6, &form_.Bevel2,
      &form_.ComboBox1, &form_.Button3};
  for (const int dpi : {144, 120, startDpi}) {
    SCOPED_TRACE(dpi);
    moveTo(dpi);
    ASSERT_EQ(form_.Dpi(), dpi);
    for (std::size_t i = 0; i < std::size(controls); ++i) {
      ui::TWinControl* control = controls[i];
      SCOPED_TRACE("control " + std::to_string(i) + " of the table");
      const RECT r = ClientRectIn(form_.Handle(), control->Handle());
      EXPECT_EQ(r.left, ui::Scale(control->Left, dpi));
      EXPECT_EQ(r.top, ui::Scale(control->Top, dpi));
      if (control != &form_.Label1 && control != &form_.ComboBox1) {
        EXPECT_EQ(r.right - r.left, ui::Scale(control->Width, dpi));
        EXPECT_EQ(r.bottom - r.top, ui::Scale(control->Height, dpi));
      }
    }
    EXPECT_EQ(::SendMessageW(form_.ListBox1.Handle(), LB_GETITEMHEIGHT, 0, 0), ui::Scale(30, dpi));
    EXPECT_EQ(fontHeight(form_.Button1.Handle()), form_.Font.HeightAt(dpi));
    EXPECT_EQ(fontHeight(form_.Edit1.Handle()), form_.Font.HeightAt(dpi));
    EXPECT_EQ(fontHeight(form_.Label1.Handle()), form_.Label1.Font.HeightAt(dpi));
    // The label takes the size of its caption in the font of the new DPI.
    EXPECT_EQ(ClientRectIn(form_.Handle(), form_.Label1.Handle()).right -
                  ClientRectIn(form_.Handle(), form_.Label1.Handle()).left,
              form_.Label1.MeasuredWidth());
  }
}

// Run as administrator, the window would not receive a drop from Explorer unless it lets the
// drop's messages through. Asking again for a message already let through says so, which shows
// that the window did it; Wine does not keep the filter (its call only reports success), so there
// the check cannot be made.
TEST_F(FormTest, ADropFromAProgramOfLowerIntegrityIsLetThrough) {
  for (const UINT msg : {UINT{WM_DROPFILES}, UINT{WM_COPYDATA}, UINT{0x0049}}) {
    SCOPED_TRACE(msg);
    CHANGEFILTERSTRUCT status{sizeof(status), 0};
    ASSERT_TRUE(::ChangeWindowMessageFilterEx(form_.Handle(), msg, MSGFLT_ALLOW, &status));
    if (test::RunningUnderWine() && status.ExtStatus == MSGFLTINFO_NONE) {
      GTEST_SKIP() << "Wine keeps no message filter";
    }
    EXPECT_EQ(status.ExtStatus, static_cast<DWORD>(MSGFLTINFO_ALREADYALLOWED_FORWND));
  }
}

// An edit has no caption, and the labels lie beneath the other controls, so the system would name
// the prefix and the suffix box alike ("edit"): the program names each control a reader meets
// without a caption of its own, and describes what a hint says beyond the name.
TEST_F(FormTest, ScreenReadersHearANameForEveryBoxAndWhatTheButtonDoes) {
  const std::u16string joinHint =
      u"Kopiuje listę do schowka jako jedną linię oddzieloną znakami z pola 'Wstaw przed'";
  const struct {
    const char* name;
    HWND window;
    GUID property;
    std::u16string text;
  } expected[] = {
      {"ListBox1", form_.ListBox1.Handle(), PROPID_ACC_NAME, u"Lista pozycji"},
      {"Edit1", form_.Edit1.Handle(), PROPID_ACC_NAME, u"Wstaw przed"},
      {"Edit2", form_.Edit2.Handle(), PROPID_ACC_NAME, u"Wstaw po"},
      {"Memo1", form_.Memo1.Handle(), PROPID_ACC_NAME, u"Szukaj tylko z rozszerzeniem ...."},
      {"ComboBox1", form_.ComboBox1.Handle(), PROPID_ACC_NAME, u"Wyróżniany rozmiar"},
      {"Button3", form_.Button3.Handle(), PROPID_ACC_DESCRIPTION, joinHint},
  };
  const std::vector<test::Annotation>& annotated = test::Annotations();
  ASSERT_EQ(annotated.size(), std::size(expected));
  for (std::size_t i = 0; i < annotated.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(annotated[i].window, expected[i].window);
    EXPECT_TRUE(::IsEqualGUID(annotated[i].property, expected[i].property));
    EXPECT_EQ(annotated[i].text, expected[i].text);
  }
  EXPECT_EQ(form_.Button3.Hint, joinHint) << "the description is the button's hint";
}

// The system's own service: where it takes the annotation, a reader gets the name from the
// control's accessible object. Wine's service answers E_NOTIMPL, so there the program only has to
// go on as before.
TEST_F(FormTest, TheSystemsAnnotationServiceNamesTheEditOrIsDoneWithout) {
  ui::AccessibleAnnotation service;
  const bool taken = service.Set(form_.Edit2.Handle(), PROPID_ACC_NAME, u"Wstaw po");
  if (!taken) {
    EXPECT_TRUE(test::RunningUnderWine()) << "the service refused an annotation on Windows";
    return;
  }
  // IID_IAccessible, spelt out: oleacc's and uuid's libraries both define it.
  constexpr GUID kAccessible = {
      0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
  IAccessible* raw = nullptr;
  ASSERT_EQ(::AccessibleObjectFromWindow(form_.Edit2.Handle(), static_cast<DWORD>(OBJID_CLIENT),
                                         kAccessible, reinterpret_cast<void**>(&raw)),
            S_OK);
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  EXPECT_EQ(raw->get_accName(self, &name), S_OK);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), u"Wstaw po");
  ::SysFreeString(name);
  raw->Release();
}

// A reader hears each row's text from the list itself; its size and whether it is of the chosen
// class come from the description the program gives as the reader asks. Wine's annotation service
// does not take a server (SetHwndPropServer answers E_NOTIMPL), so the description is read
// through the recorded callback.
TEST_F(FormTest, EachRowDescribesItsSizeAndWhetherItIsHighlighted) {
  const ui::TRowDescription* describe = nullptr;
  for (const test::RowDescriptionAnnotation& a : test::RowDescriptions())
    if (a.window == form_.ListBox1.Handle()) describe = &a.describe;
  ASSERT_NE(describe, nullptr) << "the list's rows are described";

  form_.ListBox1.Items.Add(u"a.txt");
  form_.SizeLabels->Add(u"1.50 (KB)");
  form_.ListBox1.Items.Add(u"b");
  form_.SizeLabels->Add(u"N\\A");
  // A row another program added has no label.
  ::SendMessageW(form_.ListBox1.Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"outside"));
  const struct {
    int combo;
    int row;
    std::optional<std::u16string> description;
  } cases[] = {
      {0, 0, u"1.50 (KB)"}, {2, 0, u"1.50 (KB), wyróżniony"},
      {3, 0, u"1.50 (KB)"}, {5, 1, u"N\\A, wyróżniony"},
      {2, 1, u"N\\A"},      {2, 2, std::nullopt},
      {2, 3, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("combo item " + std::to_string(c.combo) + ", row " + std::to_string(c.row));
    form_.ComboBox1.SetItemIndex(c.combo);
    EXPECT_EQ((*describe)(c.row), c.description);
  }
}

// The system's own service: where it takes the server, a reader gets a row's description from the
// list's accessible object. Wine's service answers E_NOTIMPL, so there the program only has to go
// on as before.
TEST_F(FormTest, TheSystemsAnnotationServiceDescribesARowOrIsDoneWithout) {
  form_.ListBox1.Items.Add(u"a.txt");
  form_.SizeLabels->Add(u"3.20 (MB)");
  form_.ComboBox1.SetItemIndex(3);
  ui::AccessibleAnnotation service;
  const bool taken = service.SetRowDescriptions(
      form_.ListBox1.Handle(), [&](int index) { return form_.ListBox1RowDescription(index); });
  if (!taken) {
    EXPECT_TRUE(test::RunningUnderWine()) << "the service refused the rows' server on Windows";
    return;
  }
  constexpr GUID kAccessible = {
      0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
  IAccessible* raw = nullptr;
  ASSERT_EQ(::AccessibleObjectFromWindow(form_.ListBox1.Handle(), static_cast<DWORD>(OBJID_CLIENT),
                                         kAccessible, reinterpret_cast<void**>(&raw)),
            S_OK);
  VARIANT row{};
  row.vt = VT_I4;
  row.lVal = 1;
  BSTR description = nullptr;
  EXPECT_EQ(raw->get_accDescription(row, &description), S_OK);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(description)),
            u"3.20 (MB), wyróżniony");
  ::SysFreeString(description);
  raw->Release();
}

// An annotation names the window's handle, which the system may give to another window later: it
// is taken back while the control's window still exists, whether the control goes by itself or
// its form's window is destroyed first, and what is still annotated when the service is released.
// Wine's service answers E_NOTIMPL to ClearHwndProps as to every annotation, so what the program
// takes back is recorded in its place.
TEST_F(FormTest, AnnotationsAreTakenBackBeforeTheirWindowsGo) {
  ui::AccessibleAnnotation& accessibility = ui::Application->Accessibility();
  const auto clearedFor = [](HWND window) -> const test::ClearedAnnotation* {
    for (const test::ClearedAnnotation& c : test::ClearedAnnotations())
      if (c.window == window) return &c;
    return nullptr;
  };
  auto form = std::make_unique<ui::TForm>(ui::Application);
  auto goesAlone = std::make_unique<ui::TEdit>();
  ui::TEdit goesWithTheForm;
  form->InsertControl(*goesAlone);
  form->InsertControl(goesWithTheForm);
  const HWND alone = goesAlone->Handle();
  const HWND withForm = goesWithTheForm.Handle();
  ASSERT_TRUE(accessibility.Set(alone, PROPID_ACC_NAME, u"sam"));
  ASSERT_TRUE(accessibility.Set(alone, PROPID_ACC_DESCRIPTION, u"opis"));
  ASSERT_TRUE(accessibility.Set(withForm, PROPID_ACC_NAME, u"z oknem"));

  goesAlone.reset();
  const test::ClearedAnnotation* cleared = clearedFor(alone);
  ASSERT_NE(cleared, nullptr) << "the control that went by itself";
  EXPECT_TRUE(cleared->windowExisted);
  ASSERT_EQ(cleared->properties.size(), 2u);
  EXPECT_TRUE(::IsEqualGUID(cleared->properties[0], PROPID_ACC_NAME));
  EXPECT_TRUE(::IsEqualGUID(cleared->properties[1], PROPID_ACC_DESCRIPTION));

  form.reset();
  cleared = clearedFor(withForm);
  ASSERT_NE(cleared, nullptr) << "the control destroyed with its form";
  EXPECT_TRUE(cleared->windowExisted);
  EXPECT_FALSE(::IsWindow(withForm));

  // Released with annotations left, the service takes them back first.
  ui::AccessibleAnnotation service;
  std::vector<HWND> takenBack;
  service.Override = [](HWND, const GUID&, std::u16string_view) { return true; };
  service.ClearOverride = [&](HWND window, const std::vector<GUID>&) {
    takenBack.push_back(window);
  };
  ASSERT_TRUE(service.Set(form_.Edit1.Handle(), PROPID_ACC_NAME, u"Wstaw przed"));
  service.Release();
  EXPECT_EQ(takenBack, std::vector<HWND>{form_.Edit1.Handle()});
}

// The task bar's object as a test sees it: which of the objects made got which progress states,
// and how many are still held.
struct TaskbarLog {
  int made = 0;
  int alive = 0;
  std::vector<std::pair<int, TBPFLAG>> states;  // the object (from 1) and the state set on it
};

// Released through Release, never deleted through the interface, whose destructor is not virtual.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class RecordedTaskbar final : public ITaskbarList3 {
 public:
  explicit RecordedTaskbar(TaskbarLog& log) : log_(log), number_(++log.made) { ++log_.alive; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) {
      --log_.alive;
      delete this;
    }
    return left;
  }
  HRESULT STDMETHODCALLTYPE SetProgressState(HWND, TBPFLAG state) override {
    log_.states.emplace_back(number_, state);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE HrInit() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetProgressValue(HWND, ULONGLONG, ULONGLONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return S_OK; }

 private:
  ~RecordedTaskbar() = default;
  TaskbarLog& log_;
  int number_;
  ULONG references_ = 1;
};
#pragma GCC diagnostic pop

// A folder whose reading waits until the Load is stopped.
class HeldFolder final : public spisator::core::DirectoryEnumeration {
 public:
  spisator::core::FindResult FindFirst(std::u16string_view,
                                       spisator::core::DirectoryEntry&) override {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return release_; });
    return spisator::core::kNoMoreEntries;
  }
  spisator::core::FindResult FindNext(spisator::core::DirectoryEntry&) override {
    return spisator::core::kNoMoreEntries;
  }
  void FindClose() override {}
  void CancelWaits() override {
    const std::lock_guard lock(mutex_);
    release_ = true;
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
};

class NoSizes final : public spisator::core::FileSizeLookup {
 public:
  std::uint64_t QueryFileSize(std::u16string_view) override { return 0; }
};

// The button takes a progress only once Explorer has said it exists (TaskbarButtonCreated), and
// again through a new object each time Explorer says so anew (it was restarted). Wine's desktop
// has no task bar that sends the message or shows a progress, so the message is posted and the
// task bar's object is recorded.
TEST_F(FormTest, TheTaskBarShowsTheProgressOnceItsButtonExistsAndAgainAfterExplorerRestarts) {
  TaskbarLog log;
  const std::function<ITaskbarList3*()> system = form_.TaskbarList;
  form_.TaskbarList = [&log]() -> ITaskbarList3* { return new RecordedTaskbar(log); };
  const UINT buttonCreated = ::RegisterWindowMessageW(L"TaskbarButtonCreated");
  ASSERT_NE(buttonCreated, 0u);

  const std::u16string path = u"C:\\wstrzymany";
  auto folder = std::make_shared<HeldFolder>();
  form_.ListFolder(path, folder, std::make_shared<NoSizes>());
  ASSERT_TRUE(form_.Loading());
  const std::u16string progress = spisator::core::LoadProgressText(path, 0);
  ASSERT_TRUE(test::PumpUntil([&] { return form_.Label1.Caption() == progress; }, 20000))
      << "the progress shows";
  EXPECT_EQ(log.made, 0) << "no task-bar object before the button exists";

  const struct {
    const char* name;
    int object;
  } buttons[] = {{"the button made", 1}, {"Explorer restarted", 2}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.name);
    ::PostMessageW(form_.Handle(), buttonCreated, 0, 0);
    ASSERT_TRUE(test::PumpUntil(
        [&] {
          return !log.states.empty() &&
                 log.states.back() == std::make_pair(b.object, TBPF_INDETERMINATE);
        },
        20000))
        << "the progress on the button";
    EXPECT_EQ(log.made, b.object);
    EXPECT_EQ(log.alive, 1) << "the object of the old button is let go";
  }

  form_.StopLoad();
  ASSERT_TRUE(test::WaitForLoad(form_));
  EXPECT_EQ(log.states.back(), std::make_pair(2, TBPF_NOPROGRESS)) << "the progress ends";
  EXPECT_EQ(log.alive, 0);
  form_.TaskbarList = system;
}

TEST_F(FormTest, AnErrorInAHandlerIsShownAndTheProgramGoesOn) {
  const ui::TNotifyEvent original = form_.Button2.OnClick;
  form_.Button2.OnClick = [](ui::TObject*) { throw ui::Exception(u"Coś poszło nie tak"); };
  ::SendMessageW(form_.Button2.Handle(), BM_CLICK, 0, 0);
  form_.Button2.OnClick = original;

  ASSERT_EQ(test::MessageBoxes().shown.size(), 1u);
  EXPECT_EQ(test::MessageBoxes().shown[0].text, u"Coś poszło nie tak.");
  EXPECT_EQ(test::MessageBoxes().shown[0].caption, u"Spisator ....");
  ::SendMessageW(form_.Button2.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(test::Beeps(), 1) << "the window still answers";
}

}  // namespace
