// Pieces of the UI layer whose rules the program relies on: the compact string list, the lines
// of a memo, a window kept inside a work area, and the text of a window.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "support/app_fixture.h"
#include "resources.h"
#include "ui/exception.h"
#include "ui/form.h"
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
  EXPECT_EQ(list.View(0), u"N\\A");
  EXPECT_EQ(list.View(1), u"");
  EXPECT_EQ(list.Get(2), u"1.50 (KB)");
  EXPECT_EQ(list[3], u"żółw 🐢");
  EXPECT_EQ(list.Text(), u"N\\A\r\n\r\n1.50 (KB)\r\nżółw 🐢\r\n");
  EXPECT_THROW(list.View(4), ui::Exception);
  EXPECT_THROW(list.View(-1), ui::Exception);

  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  list.Add(u"again");
  EXPECT_EQ(list.View(0), u"again");
}

TEST(StringListTest, AMillionShortLabelsCostLittleMoreThanTheirText) {
  ui::TStringList list;
  std::size_t codeUnits = 0;
  for (int i = 0; i < 1000000; ++i) {
    const std::u16string label = i % 2 ? u"512 (B)" : u"1.50 (KB)";
    codeUnits += label.size();
    list.Add(label);
  }
  EXPECT_EQ(list.View(999999), u"512 (B)");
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
    form.Memo1.SetText(c.text);
    EXPECT_EQ(form.Memo1.Lines.Count(), static_cast<int>(c.lines.size()));
    EXPECT_EQ(form.Memo1.Lines.Lines(), c.lines);
  }
  form.Memo1.SetText(u"");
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

}  // namespace
