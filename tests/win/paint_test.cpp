// Rows painted into a bitmap through the same code the list uses on screen.
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/app_fixture.h"
#include "support/system_colours.h"
#include "resources.h"
#include "bitmap.h"
#include "clipboard.h"
#include "ui/handle.h"
#include "ui/text_convert.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kSelectedFill = RGB(220, 238, 246);
constexpr COLORREF kSelectedText = RGB(0, 180, 0);
constexpr COLORREF kGreen = RGB(0, 220, 0);
constexpr COLORREF kRed = RGB(220, 0, 0);
constexpr int kWidth = 630;
constexpr int kRow = 30;

// A dark theme: black window, white text, cyan highlight with dark violet text (not black, the
// colour of the entry text without high contrast and of the device context's default).
constexpr COLORREF kDarkWindow = RGB(0, 0, 0);
constexpr COLORREF kDarkWindowText = RGB(255, 255, 255);
constexpr COLORREF kDarkHighlight = RGB(26, 235, 255);
constexpr COLORREF kDarkHighlightText = RGB(60, 0, 90);

using test::SystemColours;

// The dark theme as the system's colours while it lives.
class DarkTheme : public SystemColours {
 public:
  DarkTheme()
      : SystemColours({COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT},
                      {kDarkWindow, kDarkWindowText, kDarkHighlight, kDarkHighlightText}) {}
};

class PaintTest : public testing::Test {
 protected:
  void SetUp() override { test::ResetForm(form_); }

  void AddRow(const std::u16string& line, const std::u16string& label) {
    form_.ListBox1.Items.Add(line);
    form_.SizeLabels->Add(label);
  }
  // Paints row `index` into the bitmap at the top.
  void Paint(int index, unsigned state = 0) {
    form_.ListBox1.PaintItem(bitmap_.Dc(), index, ui::TRect{0, 0, kWidth, kRow}, state);
  }
  static RECT Text() { return RECT{0, 0, kWidth - 83, kRow}; }
  static RECT Badge() { return RECT{kWidth - 83, 0, kWidth, kRow}; }

  TForm1& form_ = test::Form();
  test::Bitmap bitmap_{kWidth, kRow};
};

// The texts that painting row `index` hands to ExtTextOutW, as an enhanced metafile records them.
std::vector<std::u16string> TextRuns(TForm1& form, int index) {
  const ui::WindowDc screenOwner(nullptr);
  HDC screen = screenOwner.get();
  HDC recorder = ::CreateEnhMetaFileW(screen, nullptr, nullptr, nullptr);
  form.ListBox1.PaintItem(recorder, index, ui::TRect{0, 0, kWidth, kRow}, 0);
  HENHMETAFILE file = ::CloseEnhMetaFile(recorder);
  std::vector<std::u16string> runs;
  ::EnumEnhMetaFile(
      nullptr, file,
      [](HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM out) -> int {
        if (record->iType != EMR_EXTTEXTOUTW) return 1;
        const auto& text = reinterpret_cast<const EMREXTTEXTOUTW*>(record)->emrtext;
        const auto* chars = reinterpret_cast<const char16_t*>(
            reinterpret_cast<const BYTE*>(record) + text.offString);
        if (text.nChars > 0)
          reinterpret_cast<std::vector<std::u16string>*>(out)->emplace_back(chars, text.nChars);
        return 1;
      },
      &runs, nullptr);
  ::DeleteEnhMetaFile(file);
  return runs;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

TEST_F(PaintTest, RowHasItsFillBoldTextAndBadgeWhereTheyBelong) {
  AddRow(u"report.pdf", u"1.50 (KB)");
  bitmap_.Fill(RGB(1, 2, 3));
  Paint(0);

  const COLORREF window = ::GetSysColor(COLOR_WINDOW);
  EXPECT_EQ(bitmap_.At(0, 0), window);
  EXPECT_EQ(bitmap_.At(kWidth - 1, kRow - 1), window);
  EXPECT_EQ(bitmap_.Count(RGB(1, 2, 3), RECT{0, 0, kWidth, kRow}), 0) << "the whole row is filled";

  const RECT text = bitmap_.Bounds(kBlack, Text());
  EXPECT_GE(text.left, 10);
  EXPECT_LE(text.left, 12) << "text starts at Left + 10";
  EXPECT_GE(text.top, 8);
  EXPECT_LE(text.top, 11) << "text starts at Top + 8";

  const RECT badge = bitmap_.Bounds(kGreen, Badge());
  EXPECT_GE(badge.left, kWidth - 80);
  EXPECT_LE(badge.left, kWidth - 77) << "badge starts at Right - 80";
  EXPECT_GE(badge.top, 9);
  EXPECT_LE(badge.top, 12) << "badge starts at Top + 9";
  EXPECT_LT(badge.bottom - badge.top, text.bottom - text.top) << "the badge is in the smaller type";
  EXPECT_EQ(bitmap_.Count(kBlack, Badge()), 0);
}

TEST_F(PaintTest, BoldEntryTextIsHeavierThanRegular) {
  AddRow(u"MMMMMMMMMM", u"N\\A");
  Paint(0);
  const int bold = bitmap_.Count(kBlack, Text());

  test::Bitmap regular(kWidth, kRow);
  regular.Fill(::GetSysColor(COLOR_WINDOW));
  ui::FontCache fonts;
  ui::TCanvas canvas(regular.Dc(), fonts, 96);
  canvas.Font = form_.Font;
  canvas.Font.Color = kBlack;
  canvas.Brush.Color = ::GetSysColor(COLOR_WINDOW);
  canvas.TextOut(10, 8, u"MMMMMMMMMM");
  EXPECT_GT(bold, regular.Count(kBlack, Text()) * 6 / 5);
}

TEST_F(PaintTest, ALongLineEndsBeforeTheBadge) {
  AddRow(std::u16string(200, u'W'), u"512 (B)");
  Paint(0);
  const COLORREF window = ::GetSysColor(COLOR_WINDOW);
  EXPECT_GT(bitmap_.Count(kBlack, RECT{kWidth - 100, 0, kWidth - 83, kRow}), 0)
      << "text runs up to the clip";
  EXPECT_EQ(bitmap_.Count(kBlack, RECT{kWidth - 83, 0, kWidth, kRow}), 0)
      << "and not past Right - 83";
  for (int y = 0; y < kRow; ++y)
    for (int x = kWidth - 83; x < kWidth - 80; ++x)
      EXPECT_EQ(bitmap_.At(x, y), window) << x << "," << y;
}

TEST_F(PaintTest, SelectedRowIsTintedAndItsBadgeKeepsItsColour) {
  AddRow(u"selected.txt", u"3.20 (MB)");
  form_.ComboBox1.SetItemIndex(3);
  Paint(0, ui::odSelected);
  EXPECT_EQ(bitmap_.At(0, 0), kSelectedFill);
  EXPECT_EQ(bitmap_.At(kWidth - 1, kRow - 1), kSelectedFill);
  EXPECT_GT(bitmap_.Count(kSelectedText, Text()), 10);
  EXPECT_EQ(bitmap_.Count(kBlack, Text()), 0);
  EXPECT_GT(bitmap_.Count(kRed, Badge()), 5);

  form_.ComboBox1.SetItemIndex(0);
  Paint(0, ui::odSelected);
  EXPECT_GT(bitmap_.Count(kGreen, Badge()), 5);
  EXPECT_EQ(bitmap_.Count(kSelectedText, Badge()), 0) << "never the selected text colour";
}

TEST_F(PaintTest, EachComboChoiceReddensItsOwnSizeClass) {
  const std::vector<std::u16string> labels{u"512 (B)", u"1.50 (KB)", u"3.20 (MB)", u"1.00 (GB)",
                                           u"N\\A"};
  for (const auto& label : labels) AddRow(u"x", label);
  // Row of the label that each combo item marks red; item 0 marks none.
  const int redRow[6] = {-1, 0, 1, 2, 3, 4};
  for (int item = 0; item < 6; ++item) {
    form_.ComboBox1.SetItemIndex(item);
    for (int row = 0; row < static_cast<int>(labels.size()); ++row) {
      SCOPED_TRACE("item " + std::to_string(item) + ", row " + std::to_string(row));
      Paint(row);
      const bool red = redRow[item] == row;
      EXPECT_EQ(bitmap_.Count(kRed, Badge()) > 5, red);
      EXPECT_EQ(bitmap_.Count(kGreen, Badge()) > 5, !red);
    }
  }
}

TEST_F(PaintTest, FocusedRowGetsTheDottedRectangleOverTheWholeRow) {
  AddRow(u"focus", u"N\\A");
  Paint(0);
  const COLORREF plain = bitmap_.At(kWidth / 2, 0);
  Paint(0, ui::odFocused);
  int changed = 0;
  for (int x = 0; x < kWidth; ++x) changed += bitmap_.At(x, 0) != plain ? 1 : 0;
  EXPECT_GT(changed, kWidth / 3) << "dots along the top edge";
  EXPECT_NE(bitmap_.At(0, kRow / 2 | 1), bitmap_.At(1, kRow / 2 | 1));
}

TEST_F(PaintTest, ChangingTheComboRepaintsNothing) {
  for (int i = 0; i < 5; ++i) AddRow(u"row", u"1.00 (KB)");
  ::UpdateWindow(form_.ListBox1.Handle());
  test::Pump();
  int painted = 0;
  const ui::TDrawItemEvent original = form_.ListBox1.OnDrawItem;
  form_.ListBox1.OnDrawItem = [&](ui::TWinControl* c, int i, const ui::TRect& r, unsigned s) {
    ++painted;
    original(c, i, r, s);
  };
  form_.ComboBox1.SetItemIndex(2);
  ::SendMessageW(form_.Handle(), WM_COMMAND,
                 MAKEWPARAM(::GetDlgCtrlID(form_.ComboBox1.Handle()), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(form_.ComboBox1.Handle()));
  test::Pump();
  EXPECT_EQ(painted, 0);

  // The next paint of the list shows the new choice.
  ::RedrawWindow(form_.ListBox1.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_GE(painted, 5) << "every row again, the focused one perhaps twice";
  form_.ListBox1.OnDrawItem = original;
}

TEST_F(PaintTest, PaintingLeaksNoGdiObjects) {
  for (int i = 0; i < 10; ++i)
    AddRow(u"row " + std::u16string(1, static_cast<char16_t>(u'0' + i)), u"2.00 (GB)");
  const auto paintMany = [&](int rows) {
    for (int i = 0; i < rows; ++i) Paint(i % 10, i % 3 == 0 ? unsigned{ui::odSelected} : 0u);
  };
  paintMany(100);
  const long after100 = test::GdiObjects();
  paintMany(10000);
  EXPECT_EQ(test::GdiObjects(), after100);
  EXPECT_LE(form_.Fonts().Size(), 4u) << "one font per description";
}

// High contrast switched on or off for one test: the system's own setting where it can be set;
// Wine cannot set it (SPI_SETHIGHCONTRAST fails there), so the program's view of it is set instead.
// Either way the window is told, as the system tells it of a switch.
class HighContrastSetting {
 public:
  HighContrastSetting(TForm1& form, bool on) : form_(form), saved_(form.HighContrast) {
    saved_setting_.cbSize = sizeof(saved_setting_);
    if (!::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(saved_setting_), &saved_setting_, 0))
      return;
    HIGHCONTRASTW setting = saved_setting_;
    setting.dwFlags = on ? setting.dwFlags | HCF_HIGHCONTRASTON
                         : setting.dwFlags & ~static_cast<DWORD>(HCF_HIGHCONTRASTON);
    system_ = ::SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof(setting), &setting, 0) != 0;
    if (!system_) form_.HighContrast = [on] { return on; };
    Changed();
  }
  ~HighContrastSetting() {
    if (system_)
      ::SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof(saved_setting_), &saved_setting_, 0);
    form_.HighContrast = saved_;
    Changed();
  }
  HighContrastSetting(const HighContrastSetting&) = delete;
  HighContrastSetting& operator=(const HighContrastSetting&) = delete;

 private:
  void Changed() { ::SendMessageW(form_.Handle(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0); }

  TForm1& form_;
  std::function<bool()> saved_;
  HIGHCONTRASTW saved_setting_{};
  bool system_ = false;
};

TEST_F(PaintTest, HighContrastPaintsTheEntryInTheSystemsColours) {
  DarkTheme dark;
  ASSERT_TRUE(dark.Ok());
  ASSERT_EQ(::GetSysColor(COLOR_WINDOW), kDarkWindow);

  // The program reads the system's setting unless a test sets it. Wine's setting is always off
  // and cannot be switched (SPI_SETHIGHCONTRAST fails there), so under Wine this catches only a
  // detection that is always on; a detection that is always off shows only on Windows with high
  // contrast on. The colours below are therefore driven through the program's view of it.
  HIGHCONTRASTW system{};
  system.cbSize = sizeof(system);
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(system), &system, 0));
  EXPECT_EQ(form_.HighContrast(), (system.dwFlags & HCF_HIGHCONTRASTON) != 0);

  AddRow(u"MMMMMMMM.txt", u"3.20 (MB)");
  form_.ComboBox1.SetItemIndex(3);
  struct Case {
    const char* name;
    bool highContrast;
    unsigned state;
    COLORREF fill;
    COLORREF text;
    COLORREF notText;      // a colour the entry text must not have
    COLORREF chosenBadge;  // the badge of the size class chosen in the combo box
    COLORREF chosenFill;   // behind it
  };
  const Case cases[] = {
      // Without red: the chosen class as the highlight pair (highlight text on a highlight
      // rectangle), on a selected row (whose fill is the highlight colour) as the inverse pair.
      {"high contrast", true, 0, kDarkWindow, kDarkWindowText, kSelectedText, kDarkHighlightText,
       kDarkHighlight},
      {"high contrast, selected", true, ui::odSelected, kDarkHighlight, kDarkHighlightText,
       kSelectedText, kDarkHighlight, kDarkHighlightText},
      // Black on black, as the colours say, when high contrast is off.
      {"no high contrast", false, 0, kDarkWindow, kBlack, kDarkWindowText, kRed, kDarkWindow},
      {"no high contrast, selected", false, ui::odSelected, kSelectedFill, kSelectedText,
       kDarkHighlightText, kRed, kSelectedFill},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HighContrastSetting contrast(form_, c.highContrast);
    ASSERT_EQ(form_.HighContrast(), c.highContrast);
    bitmap_.Fill(RGB(1, 2, 3));
    Paint(0, c.state);
    EXPECT_EQ(bitmap_.At(0, 0), c.fill);
    EXPECT_EQ(bitmap_.At(kWidth - 1, kRow - 1), c.fill);
    if (c.text != c.fill) {
      EXPECT_GT(bitmap_.Count(c.text, Text()), 20);
      EXPECT_GE(bitmap_.Bounds(c.text, Text()).left, 10) << "the entry text, not the fill";
    }
    EXPECT_EQ(bitmap_.Count(c.notText, Text()), 0);
    const RECT behind = bitmap_.Bounds(c.chosenFill, Badge());
    EXPECT_GT(bitmap_.Count(c.chosenBadge, behind), 5) << "the chosen class stands out";
    if (c.highContrast) {
      EXPECT_EQ(bitmap_.Count(kRed, Badge()), 0) << "no fixed colour";
    }
  }
}

// The rest of the window under high contrast: the form, the label, the check boxes' captions and
// the hint take the system's colours, and a switch of the setting while the program runs
// repaints them at once. Wine cannot switch high contrast on, so the program's view of the
// setting is set and the notification the system would send is sent.
TEST_F(PaintTest, HighContrastColoursTheWholeWindowAndASwitchRepaintsIt) {
  constexpr COLORREF kFace = RGB(10, 10, 40);
  constexpr COLORREF kFaceText = RGB(250, 250, 0);
  constexpr COLORREF kInfo = RGB(30, 0, 30);
  constexpr COLORREF kInfoText = RGB(0, 255, 128);
  constexpr COLORREF kWindow = RGB(0, 20, 20);
  SystemColours dark({COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_INFOBK, COLOR_INFOTEXT, COLOR_WINDOW},
                     {kFace, kFaceText, kInfo, kInfoText, kWindow});
  ASSERT_TRUE(dark.Ok());
  form_.Label1.SetCaption(u"WWWWWWWW");
  ::SetForegroundWindow(form_.Handle());

  const auto shown = [&](const ui::TWinControl* control) {
    test::Pump();
    ::UpdateWindow(form_.Handle());
    RECT r{};
    ::GetWindowRect(control != nullptr ? control->Handle() : form_.Handle(), &r);
    auto shot = std::make_unique<test::Bitmap>(r.right - r.left, r.bottom - r.top);
    const ui::WindowDc screenOwner(nullptr);
    HDC screen = screenOwner.get();
    ::BitBlt(shot->Dc(), 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
    return shot;
  };
  const auto hintBackground = [&] {
    ui::Application->Hints().ShowHintFor(form_.Edit1, POINT{200, 200});
    for (int i = 0; i < 5; ++i) test::Pump();
    ui::THintWindow* hint = ui::Application->Hints().Window();
    COLORREF colour = CLR_INVALID;
    if (hint != nullptr && ::IsWindowVisible(hint->Handle())) {
      // Rendered through the hint's own painting, its frame included.
      RECT r{};
      ::GetWindowRect(hint->Handle(), &r);
      test::Bitmap rendered(r.right - r.left, r.bottom - r.top);
      rendered.Fill(RGB(1, 2, 3));
      ::SendMessageW(hint->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(rendered.Dc()),
                     PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
      colour = rendered.At(3, rendered.Height() - 3);
    }
    ui::Application->Hints().Hide();
    return colour;
  };
  const auto settingChanged = [&] {
    ::SendMessageW(form_.Handle(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  };
  const struct {
    const char* name;
    bool on;
    COLORREF form, label, caption, hint;
  } cases[] = {
      // The hint in the window pair, as HintTest.UnderHighContrastTheHintTakesTheWindowPair...
      // shows: the tooltip colours are not a pair of a contrast theme.
      {"on", true, kFace, kFaceText, kFaceText, kWindow},
      {"off again", false, RGB(195, 215, 235), RGB(200, 0, 0), kBlack, RGB(255, 255, 225)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HighContrastSetting contrast(form_, c.on);
    settingChanged();
    const auto window = shown(nullptr);
    POINT corner{3, 3};  // beside the list, inside the client area
    ::MapWindowPoints(form_.Handle(), nullptr, &corner, 1);
    RECT frame{};
    ::GetWindowRect(form_.Handle(), &frame);
    EXPECT_EQ(window->At(corner.x - frame.left, corner.y - frame.top), c.form) << "the form";
    const auto label = shown(&form_.Label1);
    EXPECT_GT(label->Count(c.label, RECT{0, 0, label->Width(), label->Height()}), 20)
        << "the label's caption";
    const auto box = shown(&form_.CheckBox1);
    const RECT caption{20, 0, box->Width(), box->Height()};  // right of the box itself
    EXPECT_GT(box->Count(c.caption, caption), 10) << "the check box's caption";
    EXPECT_GT(box->Count(c.form, caption), 10) << "on the form's colour";
    EXPECT_EQ(hintBackground(), c.hint) << "the hint";
  }
  settingChanged();
}

// Every size class under high contrast, each combo choice, on a plain and on a selected row: a
// badge of a class not chosen is in the row's own text colour, never in a fixed one, and the
// chosen class stands out. Wine cannot switch high contrast on: the program's view of it is set.
TEST_F(PaintTest, HighContrastPaintsTheBadgeOfEverySizeClassInTheSystemsColours) {
  DarkTheme dark;
  ASSERT_TRUE(dark.Ok());
  HighContrastSetting contrast(form_, true);

  const std::u16string labels[] = {u"512 (B)", u"1.50 (KB)", u"3.20 (MB)", u"1.00 (GB)", u"N\\A"};
  for (const auto& label : labels) AddRow(u"MMMM", label);
  // Text on a rectangle of its own colour pair: the rectangle has rows of its colour across its
  // whole width (above and below the glyphs); glyphs alone have gaps between the characters.
  const auto solidRow = [&](COLORREF colour) {
    const RECT bounds = bitmap_.Bounds(colour, Badge());
    for (int y = bounds.top; y < bounds.bottom; ++y)
      if (bitmap_.Count(colour, RECT{bounds.left, y, bounds.right, y + 1}) ==
          bounds.right - bounds.left)
        return bounds.right - bounds.left > 5;
    return false;
  };
  const struct {
    const char* name;
    unsigned state;
    COLORREF badge;        // a class not chosen: the row's text colour on the row's fill
    COLORREF chosenBadge;  // the chosen class: a pair of the theme, text on a rectangle
    COLORREF chosenFill;
  } rows[] = {
      {"plain row", 0, kDarkWindowText, kDarkHighlightText, kDarkHighlight},
      {"selected row", ui::odSelected, kDarkHighlightText, kDarkHighlight, kDarkHighlightText},
  };
  for (const auto& r : rows) {
    for (int item = 0; item < 6; ++item) {
      form_.ComboBox1.SetItemIndex(item);
      for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(std::string(r.name) + ", combo item " + std::to_string(item) + ", row " +
                     std::to_string(row));
        bitmap_.Fill(RGB(1, 2, 3));
        Paint(row, r.state);
        if (item == row + 1) {
          const RECT cells = bitmap_.Bounds(r.chosenFill, Badge());
          EXPECT_TRUE(solidRow(r.chosenFill)) << "the rectangle";
          EXPECT_GT(bitmap_.Count(r.chosenBadge, cells), 5) << "the text on it";
        } else {
          EXPECT_GT(bitmap_.Count(r.badge, Badge()), 5);
          EXPECT_FALSE(solidRow(r.badge)) << "no rectangle";
          if (r.chosenFill != r.badge) {
            EXPECT_EQ(bitmap_.Count(r.chosenFill, Badge()), 0) << "only the chosen class";
          }
        }
        EXPECT_EQ(bitmap_.Count(kGreen, Badge()), 0) << "no fixed colour";
        EXPECT_EQ(bitmap_.Count(kRed, Badge()), 0) << "no fixed colour";
      }
    }
  }
}

// One contrast theme to another while high contrast stays on: the system sends only
// WM_SYSCOLORCHANGE, and the window is painted in the new theme's colours. Wine cannot switch
// high contrast on, so the program's view of it is set; the colours are the system's own.
TEST_F(PaintTest, AColourChangeUnderHighContrastRepaintsInTheNewColours) {
  std::optional<HighContrastSetting> contrast;
  contrast.emplace(form_, true);
  form_.Label1.SetCaption(u"WWWWWWWW");
  ::SetForegroundWindow(form_.Handle());
  const auto shownLabel = [&] {
    test::Pump();
    ::UpdateWindow(form_.Handle());
    RECT r{};
    ::GetWindowRect(form_.Label1.Handle(), &r);
    auto shot = std::make_unique<test::Bitmap>(r.right - r.left, r.bottom - r.top);
    const ui::WindowDc screenOwner(nullptr);
    ::BitBlt(shot->Dc(), 0, 0, r.right - r.left, r.bottom - r.top, screenOwner.get(), r.left, r.top,
             SRCCOPY);
    return shot;
  };
  const struct {
    const char* name;
    COLORREF face, faceText;
  } themes[] = {
      {"first theme", RGB(10, 10, 40), RGB(250, 250, 0)},
      {"second theme", RGB(40, 0, 10), RGB(0, 250, 250)},
  };
  std::optional<SystemColours> theme;
  ::SendMessageW(form_.Handle(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  for (const auto& t : themes) {
    SCOPED_TRACE(t.name);
    theme.reset();
    theme.emplace(std::vector<int>{COLOR_BTNFACE, COLOR_BTNTEXT},
                  std::vector<COLORREF>{t.face, t.faceText});
    ASSERT_TRUE(theme->Ok());
    ::SendMessageW(form_.Handle(), WM_SYSCOLORCHANGE, 0, 0);
    const auto label = shownLabel();
    const RECT all{0, 0, label->Width(), label->Height()};
    EXPECT_GT(label->Count(t.faceText, all), 20) << "the label's caption in the new text colour";
    EXPECT_GT(label->Count(t.face, all), 20) << "on the new face colour";
    EXPECT_EQ(form_.Color(), t.face) << "the form's colour";
  }
  theme.reset();
  contrast.reset();
  ::SendMessageW(form_.Handle(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
}

// The window hears of every switch of high contrast, so the painter goes by the setting as the
// form last read it: many rows painted, into a bitmap or on screen, ask for it not once. Wine
// cannot switch high contrast on: the program's view of it is set, with the notification the
// system sends, and every read of it is counted.
TEST_F(PaintTest, ManyRowsPaintedReadTheHighContrastSettingNotOnce) {
  SystemColours dark({COLOR_WINDOW, COLOR_WINDOWTEXT}, {kDarkWindow, kDarkWindowText});
  ASSERT_TRUE(dark.Ok());
  for (int i = 0; i < 200; ++i) AddRow(u"MMMMMMMM.txt", u"1.50 (KB)");
  const std::function<bool()> system = form_.HighContrast;
  const ui::TDrawItemEvent painter = form_.ListBox1.OnDrawItem;
  int reads = 0;
  int painted = 0;
  form_.ListBox1.OnDrawItem = [&](ui::TWinControl* c, int i, const ui::TRect& r, unsigned s) {
    ++painted;
    painter(c, i, r, s);
  };
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "high contrast" : "no high contrast");
    form_.HighContrast = [&reads, on] {
      ++reads;
      return on;
    };
    reads = 0;
    ::SendMessageW(form_.Handle(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    EXPECT_EQ(reads, 1) << "read as the window heard of the switch";
    test::Pump();

    reads = 0;
    painted = 0;
    for (int i = 0; i < 200; ++i) Paint(i);
    ::RedrawWindow(form_.ListBox1.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_GE(painted, 200 + 10) << "every row into the bitmap, and the rows in view";
    EXPECT_EQ(reads, 0) << "no row asked for the setting";
    // Painted by the setting as it was read: the system's text colour only under high contrast.
    EXPECT_EQ(bitmap_.Count(kDarkWindowText, Text()) > 20, on);
  }
  form_.ListBox1.OnDrawItem = painter;
  form_.HighContrast = system;
  ::SendMessageW(form_.Handle(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
}

TEST_F(PaintTest, ARowAddedFromOutsideIsPaintedWithoutABadgeAndRaisesNothing) {
  AddRow(u"own.txt", u"1.50 (KB)");
  // Another thread's LB_ADDSTRING reaches the list as another program's would: no label with it.
  std::atomic<bool> sent{false};
  std::thread outsider([&] {
    ::SendMessageW(form_.ListBox1.Handle(), LB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(L"added from outside"));
    sent = true;
  });
  while (!sent) {
    test::Pump();
    ::Sleep(1);
  }
  outsider.join();
  ASSERT_EQ(form_.ListBox1.Items.Count(), 2);
  ASSERT_EQ(form_.SizeLabels->Count(), 1);

  for (int item : {0, 5}) {
    SCOPED_TRACE("combo item " + std::to_string(item));
    form_.ComboBox1.SetItemIndex(item);
    bitmap_.Fill(RGB(1, 2, 3));
    Paint(1);
    EXPECT_GT(bitmap_.Count(kBlack, Text()), 20) << "the row's text is there";
    EXPECT_EQ(bitmap_.Count(kGreen, Badge()), 0) << "no badge";
    EXPECT_EQ(bitmap_.Count(kRed, Badge()), 0);
    EXPECT_EQ(bitmap_.Count(::GetSysColor(COLOR_WINDOW), Badge()), 83 * kRow);
  }

  // On screen too: the list paints both rows, and no box comes from it.
  ::RedrawWindow(form_.ListBox1.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  test::Pump();
  EXPECT_TRUE(test::MessageBoxes().shown.empty());
}

TEST_F(PaintTest, ARowOf64000CharactersPaintsItsVisibleStart) {
  std::u16string row;
  while (row.size() < 64000) row += u"Ala ma kota, żółw 🐢 ma <a href> 123; ";
  row.resize(64000);
  AddRow(row, u"1.00 (KB)");
  AddRow(row.substr(0, 400), u"1.00 (KB)");

  Paint(1);
  test::Bitmap shortRow(kWidth, kRow);
  ::BitBlt(shortRow.Dc(), 0, 0, kWidth, kRow, bitmap_.Dc(), 0, 0, SRCCOPY);
  Paint(0);
  int differing = 0;
  for (int y = 0; y < kRow; ++y)
    for (int x = 0; x < kWidth; ++x) differing += bitmap_.At(x, y) != shortRow.At(x, y) ? 1 : 0;
  EXPECT_EQ(differing, 0) << "the long row looks like a short one with the same start";
  EXPECT_GT(bitmap_.Count(kBlack, RECT{kWidth - 150, 0, kWidth - 83, kRow}), 0)
      << "the text reaches the clip";

  // ExtTextOutW is documented to take at most 8,192 characters. Wine draws longer texts, so the
  // texts handed to it are read back from a metafile: only what the row can show.
  const std::vector<std::u16string> runs = TextRuns(form_, 0);
  ASSERT_EQ(runs.size(), 2u) << "the entry text and the badge";
  const std::u16string& shown = runs[0];
  EXPECT_EQ(row.compare(0, shown.size(), shown), 0) << "the start of the row";
  EXPECT_LE(shown.size(), ui::TCanvas::kMaxTextRun);
  EXPECT_LT(shown.size(), static_cast<std::size_t>(kWidth - 83 - 10))
      << "far fewer characters than the row has pixels";
  EXPECT_EQ(runs[1], u"1.00 (KB)");

  // The clipboard still gets the whole row.
  test::SelectRow(form_, 0);
  EXPECT_EQ(test::ReadClipboard().text, row);
}

TEST_F(PaintTest, ALongRowIsNeverCutInsideASurrogatePair) {
  ui::TFont bold = form_.Font;
  bold.Style = ui::fsBold;
  ui::SelectedObject select(bitmap_.Dc(), form_.Fonts().Get(bold, form_.Dpi()));
  const int room = kWidth - 83 - 10;
  bool cutInsideAPair = false;
  for (int lead = 0; lead < 2; ++lead) {
    SCOPED_TRACE("row of " + std::to_string(lead) + " W and then turtles");
    std::u16string row(static_cast<std::size_t>(lead), u'W');
    while (row.size() < 40000) row += u"🐢";
    test::ResetForm(form_);
    AddRow(row, u"N\\A");

    // Where the cut would fall by the count of fitting code units alone.
    int fit = 0;
    SIZE extent{};
    ::GetTextExtentExPointW(bitmap_.Dc(), ui::Wide(row), static_cast<int>(ui::TCanvas::kMaxTextRun),
                            room, &fit, nullptr, &extent);
    const std::size_t cut = static_cast<std::size_t>(fit) + ui::TCanvas::kCharactersOverEdge;
    cutInsideAPair = cutInsideAPair || IsLowSurrogate(row[cut]);

    const std::vector<std::u16string> runs = TextRuns(form_, 0);
    ASSERT_FALSE(runs.empty());
    const std::u16string& shown = runs[0];
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(row.compare(0, shown.size(), shown), 0);
    EXPECT_FALSE(IsHighSurrogate(shown.back())) << "the last pair is whole";
    EXPECT_LE(shown.size(), cut) << "no more than can show";
    EXPECT_GE(shown.size() + 1, cut) << "the pair is left out, not everything before it";
  }
  EXPECT_TRUE(cutInsideAPair) << "one of the rows has its cut inside a pair";
}

TEST_F(PaintTest, ThePainterGivesTheDeviceContextBackAsItCame) {
  AddRow(u"restored.txt", u"3.20 (MB)");
  form_.ComboBox1.SetItemIndex(3);
  HDC dc = bitmap_.Dc();
  HGDIOBJ font = ::GetStockObject(ANSI_FIXED_FONT);
  ::SelectObject(dc, font);
  for (unsigned state : {0u, unsigned{ui::odSelected}, unsigned{ui::odFocused},
                         unsigned{ui::odSelected | ui::odFocused}}) {
    SCOPED_TRACE("state " + std::to_string(state));
    ::SetTextColor(dc, RGB(12, 34, 56));
    ::SetBkColor(dc, RGB(65, 43, 21));
    ::SetBkMode(dc, TRANSPARENT);
    Paint(0, state);
    EXPECT_EQ(::GetTextColor(dc), RGB(12, 34, 56));
    EXPECT_EQ(::GetBkColor(dc), RGB(65, 43, 21));
    EXPECT_EQ(::GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_FONT), font);
  }
  ::SelectObject(dc, ::GetStockObject(SYSTEM_FONT));
}

}  // namespace
