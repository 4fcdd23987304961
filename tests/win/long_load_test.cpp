// Long Loads over a slow generated share, watched from another process: the window answers, shows
// its progress and takes input while a Load runs, and Esc or the close question stops or keeps it.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/progress_text.h"
#include "core/size_label.h"
#include "support/close_question.h"
#include "support/drop.h"
#include "support/hang_watch.h"
#include "support/load_watch.h"
#include "support/running_load_fixture.h"
#include "support/slow_share.h"
#include "clipboard.h"
#include "clock.h"
#include "input.h"
#include "temp_folder.h"
#include "ui/text_convert.h"

namespace {

using test::CloseQuestion;
using test::HangWatch;
using test::PostDrop;
using test::SlowShare;
using test::Watcher;
using test::WatchReport;
using ui::Wide;

class LongLoadTest : public test::RunningLoadFixture {
 protected:
  void SetUp() override {
    RunningLoadFixture::SetUp();
    // The pointer away from the window until a test moves it there.
    ::SetCursorPos(0, 0);
    test::Pump();
    ::SetCursorPos(0, 0);
  }
  void TearDown() override {
    RunningLoadFixture::TearDown();
    ::SetCursorPos(0, 0);
  }

  // The progress texts among what the watcher read: the path and a growing count.
  static std::vector<std::uint64_t> ProgressCounts(const WatchReport& report,
                                                   const std::u16string& path) {
    std::vector<std::uint64_t> counts;
    const std::u16string start = path + u" — wczytano ";
    for (const std::u16string& text : report.texts) {
      if (!text.starts_with(start)) continue;
      std::string digits;
      for (char16_t c : text.substr(start.size()))
        if (c >= u'0' && c <= u'9') digits.push_back(static_cast<char>(c));
      counts.push_back(std::stoull(digits));
      EXPECT_EQ(text, spisator::core::LoadProgressText(path, counts.back()));
    }
    return counts;
  }

  // The list holds files 0 to rows - 1 of the share, each row with that file's own label.
  void ExpectRowsOfTheShare(int rows) const {
    ASSERT_EQ(form_.ListBox1.Items.Count(), rows);
    ASSERT_EQ(form_.SizeLabels->Count(), rows);
    for (int i = 0; i < rows; ++i) {
      ASSERT_EQ(form_.ListBox1.Items.Get(i), SlowShare::Name(i)) << i;
      ASSERT_EQ(form_.SizeLabels->Get(i),
                spisator::core::FormatSizeLabel(SlowShare::Size(i), Separator()))
          << i;
    }
    // One label written out, so that a fault of the decimal separator would show too (the test
    // prefix's locale has a full stop).
    if (rows > 1) {
      EXPECT_EQ(form_.SizeLabels->Get(1), u"1.01 (KB)");
    }
  }
  // After a stop: the rows are the share's first files, no more than it gave.
  void ExpectAPrefixOfTheShare(const SlowShare& share) const {
    const int rows = form_.ListBox1.Items.Count();
    EXPECT_GT(rows, 0) << "the rows taken before the stop stay";
    EXPECT_LE(rows, share.given());
    ExpectRowsOfTheShare(rows);
  }
  static std::u16string Separator() {
    wchar_t separator[8]{};
    ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
    return std::u16string(reinterpret_cast<const char16_t*>(separator));
  }
  bool ShowsProgress() const { return form_.Label1.Caption().starts_with(path_ + u" — wczytano "); }
  // Lets the window handle its messages while the Load runs until `done` holds, at most five
  // seconds; true when it holds. The window's queue must empty now and then: a message taken
  // before it empties again holds up the user's input, the painting and the timers, which the
  // system hands out only after posted messages.
  static bool PumpUntil(const std::function<bool()>& done) {
    double emptied = test::Now();
    double longest = 0;
    const bool held = test::PumpUntil(
        [&] {
          const double now = test::Now();
          longest = std::max(longest, now - emptied);
          emptied = now;
          return done();
        },
        5000);
    EXPECT_LT(longest, 1.0) << "the window's queue did not empty for a second while the Load ran";
    return held;
  }
  // Lets the window handle the input and the drops that wait for it, while the Load runs; true
  // once none waits.
  static bool PumpUntilHandled() {
    return PumpUntil([] {
      MSG drop;
      return HIWORD(::GetQueueStatus(QS_INPUT)) == 0 &&
             !::PeekMessageW(&drop, nullptr, WM_DROPFILES, WM_DROPFILES, PM_NOREMOVE);
    });
  }
  // The control with the focus takes input: the focus never rests on a disabled button.
  static void ExpectTheFocusOnAControlThatTakesIt(const char* when) {
    HWND focus = ::GetFocus();
    ASSERT_NE(focus, nullptr) << when;
    EXPECT_TRUE(::IsWindowEnabled(focus)) << when;
  }

  const std::u16string path_ = u"\\\\serwer\\wolny udział";
  HangWatch hangWatch_{form_.Handle()};
};

// Longer than the 5 s after which the system counts a window as hung (and Windows ghosts it).
TEST_F(LongLoadTest,
       ALoadOfMoreThanFiveSecondsAnswersAtOnceShowsItsProgressAndPaintsRowsAsTheyCome) {
  auto share = std::make_shared<SlowShare>(1000000);
  const std::u16string caption = form_.Caption();
  Watcher watcher(form_, L"none", 0);
  ASSERT_TRUE(watcher.started()) << watcher.why();
  const double began = test::Now();
  form_.ListFolder(path_, share, share);
  EXPECT_TRUE(form_.Loading()) << "ListFolder starts the Load and returns";
  EXPECT_FALSE(share->exhausted());
  watcher.WindowAnswers();
  // Seven seconds of the Load, then the share ends.
  EXPECT_FALSE(test::PumpUntil([&] { return !form_.Loading(); }, 7000))
      << "the Load runs while the share gives entries";
  share->End();
  ASSERT_TRUE(test::WaitForLoad(form_));
  const double took = test::Now() - began;
  const WatchReport report = watcher.Finish();

  EXPECT_EQ(report.hung, 0) << "IsHungAppWindow said hung";
  EXPECT_EQ(report.unanswered, 0) << "WM_NULL went unanswered for 2 s";
  // Within 100 ms more than a thread of the test that only answers: what the window's thread
  // was busy or blocked, not what the machine made every thread wait.
  EXPECT_LE(report.slowestMs, 100 + report.referenceMs)
      << "the slowest WM_NULL round trip, in milliseconds; an idle thread's slowest over the same "
      << report.looks << " looks was " << report.referenceMs << " ms";
  std::printf("  WM_NULL answered within %d ms at most over %.1f s (an idle thread within %d ms)\n",
              report.slowestMs, took, report.referenceMs);

  const std::vector<std::uint64_t> counts = ProgressCounts(report, path_);
  EXPECT_GE(counts.size(), 3u) << "the progress text changed at least twice";
  for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_GT(counts[i], counts[i - 1]);
  ASSERT_FALSE(report.texts.empty());
  EXPECT_EQ(report.texts.back(), path_) << "the label as after any Load";

  // Seen from the other program while the label showed the progress: the list grows, and its
  // first row is on the screen long before the end.
  const std::vector<long long>& rows = report.rowsWhileLoading;
  ASSERT_GE(rows.size(), 3u);
  EXPECT_GT(rows.front(), 0) << "rows are in the list from the first progress on";
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
  EXPECT_GT(rows.back(), rows.front()) << "the list grew while the Load ran";
  EXPECT_LT(rows.back(), share->given()) << "and was not whole before the Load ended";
  EXPECT_NE(report.paintedAt, 0) << "the first row was drawn on the screen while the Load ran";

  EXPECT_EQ(form_.Label1.Caption(), path_);
  EXPECT_EQ(form_.Label1.Hint, path_);
  EXPECT_EQ(form_.Caption(), caption);
  EXPECT_EQ(test::Beeps(), 1);
  EXPECT_TRUE(test::MessageBoxes().shown.empty());
  EXPECT_TRUE(share->exhausted());
  ExpectRowsOfTheShare(share->given());
}

TEST_F(LongLoadTest, TheBackgroundCursorShowsOverTheWholeWindowWhileALoadRunsAndTheOwnOneAfter) {
  TForm1& f = form_;
  const HCURSOR appStarting = ::LoadCursorW(nullptr, IDC_APPSTARTING);
  POINT background{ui::Scale(3, f.Dpi()), ui::Scale(3, f.Dpi())};
  ::ClientToScreen(f.Handle(), &background);
  const struct {
    const char* name;
    POINT at;
  } places[] = {
      {"the list", test::CentreOf(f.ListBox1.Handle())},
      {"the memo", test::CentreOf(f.Memo1.Handle())},
      {"the prefix edit", test::CentreOf(f.Edit1.Handle())},
      {"a check box", test::CentreOf(f.CheckBox3.Handle())},
      {"the label", test::CentreOf(f.Label1.Handle())},
      {"the window between its controls", background},
      {"the disabled \"Do schowka\"", test::CentreOf(f.Button2.Handle())},
  };
  // Where the pointer rests as the Load ends, and the cursor it shows there then without a move.
  const struct {
    const char* name;
    HWND control;
    LPCWSTR after;
  } ends[] = {{"ends over the list", f.ListBox1.Handle(), IDC_ARROW},
              {"ends over the prefix edit", f.Edit1.Handle(), IDC_IBEAM}};
  for (const auto& end : ends) {
    SCOPED_TRACE(end.name);
    test::MoveTo(test::CentreOf(end.control));
    ASSERT_TRUE(
        test::PumpUntil([&] { return ::GetCursor() == ::LoadCursorW(nullptr, end.after); }, 5000))
        << "before the Load";

    auto share = std::make_shared<SlowShare>(1000000);
    form_.ListFolder(path_, share, share);
    for (const auto& place : places) {
      test::MoveTo(place.at);
      EXPECT_TRUE(PumpUntil([&] { return ::GetCursor() == appStarting; })) << place.name;
    }
    test::MoveTo(test::CentreOf(end.control));
    EXPECT_TRUE(PumpUntilHandled());
    EXPECT_EQ(::GetCursor(), appStarting);
    ASSERT_TRUE(form_.Loading()) << "the cursor was looked at while the Load ran";
    share->End();
    ASSERT_TRUE(test::WaitForLoad(form_));
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, end.after)) << "after the Load";
  }
}

TEST_F(LongLoadTest, ButtonsAndADropDoNothingWhileALoadRunsAndTheFocusNeverRestsOnADisabledOne) {
  TForm1& f = form_;
  test::TempFolder dropped;
  dropped.File(u"upuszczony.txt", 3);
  int dialogs = 0;
  form_.BrowseForFolder = [&](BROWSEINFOW&) -> PIDLIST_ABSOLUTE {
    ++dialogs;
    return ::ILCreateFromPathW(Wide(dropped.Path()));
  };
  struct RealDialogBack {
    TForm1& form;
    ~RealDialogBack() {
      form.BrowseForFolder = [](BROWSEINFOW& info) { return ::SHBrowseForFolderW(&info); };
    }
  } realDialogBack{form_};
  ui::TButton* const buttons[] = {&f.Button1, &f.Button2, &f.Button3};

  // The control with the focus as the Load starts, where the focus is while it runs, and the
  // control the user clicks into meanwhile, if any: the focus goes back to a button only if not.
  const struct {
    const char* name;
    ui::TWinControl* focused;
    HWND during;
    ui::TWinControl* clickedInto;
    HWND after;
  } cases[] = {
      {"\"Wczytaj\" focused", &f.Button1, f.ListBox1.Handle(), nullptr, f.Button1.Handle()},
      {"\"Do schowka\" focused", &f.Button2, f.ListBox1.Handle(), nullptr, f.Button2.Handle()},
      {"\"Jako linię\" focused", &f.Button3, f.ListBox1.Handle(), nullptr, f.Button3.Handle()},
      {"the memo focused", &f.Memo1, f.Memo1.Handle(), nullptr, f.Memo1.Handle()},
      {"\"Do schowka\" focused, then the suffix edit clicked", &f.Button2, f.ListBox1.Handle(),
       &f.Edit2, f.Edit2.Handle()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetForm(form_);
    form_.CheckBox1.SetChecked(false);
    ASSERT_TRUE(test::PutOnClipboard(u"przed wczytaniem", nullptr, 5000));
    ::SetFocus(c.focused->Handle());
    test::Pump();
    ASSERT_EQ(::GetFocus(), c.focused->Handle());

    auto share = std::make_shared<SlowShare>(1000000);
    form_.ListFolder(path_, share, share);
    EXPECT_EQ(::GetFocus(), c.during);
    ExpectTheFocusOnAControlThatTakesIt("as the Load starts");
    for (const ui::TButton* button : buttons) EXPECT_FALSE(button->Enabled()) << "during the Load";

    for (const ui::TButton* button : buttons) {
      test::ClickAt(test::CentreOf(button->Handle()));
      EXPECT_TRUE(PumpUntilHandled());
      EXPECT_EQ(::GetFocus(), c.during) << "a click on a disabled button";
      ExpectTheFocusOnAControlThatTakesIt("after a click on a disabled button");
    }
    PostDrop(form_.Handle(), {dropped.Path()});
    EXPECT_TRUE(PumpUntilHandled());
    if (c.clickedInto != nullptr) {
      test::ClickAt(test::CentreOf(c.clickedInto->Handle()));
      EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() == c.clickedInto->Handle(); }));
    }
    ASSERT_TRUE(form_.Loading()) << "the clicks and the drop came while the Load ran";
    EXPECT_FALSE(form_.Label1.Caption().starts_with(dropped.Path())) << "no Load of the drop";
    EXPECT_TRUE(PumpUntil([&] { return form_.ListBox1.Items.Count() > 0; })) << "rows came";
    ExpectAPrefixOfTheShare(*share);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(test::Beeps(), 0);

    share->End();
    ASSERT_TRUE(test::WaitForLoad(form_));
    EXPECT_TRUE(test::PumpUntil([&] { return ::GetFocus() == c.after; }, 5000));
    for (const ui::TButton* button : buttons) EXPECT_TRUE(button->Enabled()) << "after the Load";
    EXPECT_EQ(::GetFocus(), c.after) << "after the Load";
    ExpectTheFocusOnAControlThatTakesIt("after the Load");
    EXPECT_EQ(dialogs, 0) << "no folder dialog, then or after";
    EXPECT_EQ(test::ReadClipboard(5000).text, u"przed wczytaniem") << "the clipboard untouched";
    EXPECT_EQ(test::Beeps(), 1) << "only the Load's own beep";
    EXPECT_TRUE(test::MessageBoxes().shown.empty());
    EXPECT_EQ(form_.Label1.Caption(), path_) << "no second Load, of the dropped folder";
    ExpectRowsOfTheShare(share->given());
  }
}

TEST_F(LongLoadTest, ARowClickedWhileALoadRunsIsCopiedWithItsText) {
  ASSERT_TRUE(test::PutOnClipboard(u"przed wczytaniem", nullptr, 5000));
  auto share = std::make_shared<SlowShare>(1000000);
  form_.ListFolder(path_, share, share);
  ASSERT_TRUE(test::PumpUntil([&] { return form_.ListBox1.Items.Count() >= 20; }, 5000));
  for (const int row : {3, 1}) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    RECT rect{};
    ASSERT_NE(::SendMessageW(form_.ListBox1.Handle(), LB_GETITEMRECT, static_cast<WPARAM>(row),
                             reinterpret_cast<LPARAM>(&rect)),
              LB_ERR);
    POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ::ClientToScreen(form_.ListBox1.Handle(), &centre);
    test::ClickAt(centre);
    EXPECT_TRUE(PumpUntil([&] { return form_.ListBox1.ItemIndex() == row; }));
    EXPECT_TRUE(PumpUntilHandled());
    ASSERT_TRUE(form_.Loading()) << "the click came while the Load ran";
    EXPECT_EQ(form_.ListBox1.ItemIndex(), row);
    EXPECT_EQ(test::ReadClipboard(5000).text, SlowShare::Name(row));
  }
  share->End();
  ASSERT_TRUE(test::WaitForLoad(form_));
  EXPECT_EQ(test::ReadClipboard(5000).text, SlowShare::Name(1)) << "the row clicked last stays";
  EXPECT_EQ(form_.ListBox1.ItemIndex(), 1);
  EXPECT_EQ(test::Beeps(), 1);
  ExpectRowsOfTheShare(share->given());
}

TEST_F(LongLoadTest, EscWhereverTheFocusIsStopsTheLoadWithinHalfASecondKeepingTheRowsSoFar) {
  ASSERT_EQ(::GetForegroundWindow(), form_.Handle()) << "keys reach the foreground window";
  TForm1& f = form_;
  const struct {
    const char* name;
    ui::TWinControl* focus;
  } cases[] = {
      {"in the memo", &f.Memo1}, {"in the prefix edit", &f.Edit1}, {"in the list", &f.ListBox1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetForm(form_);
    form_.CheckBox1.SetChecked(false);
    auto share = std::make_shared<SlowShare>(1000000);
    form_.ListFolder(path_, share, share);
    ::SetFocus(c.focus->Handle());
    ASSERT_TRUE(
        test::PumpUntil([&] { return ShowsProgress() && form_.ListBox1.Items.Count() > 0; }, 5000))
        << "the progress shows half a second into the Load, and rows came";
    ASSERT_EQ(::GetFocus(), c.focus->Handle());

    test::Press(VK_ESCAPE);
    // Timed from here, where this thread goes on to handle the window's messages.
    const long long pressed = test::Ticks();
    ASSERT_TRUE(test::PumpUntil([&] { return !form_.Loading(); }, 5000)) << "Esc stopped the Load";
    const double stoppedAfter = test::TicksToMs(test::Ticks() - pressed);
    const int givenAtTheStop = share->given();
    std::printf("  the Load ended %.0f ms after Esc was pressed %s\n", stoppedAfter, c.name);
    EXPECT_LT(stoppedAfter, 500.0);

    // The share would give entries for minutes: a reading that went on after the stop would
    // neither close it soon nor leave the entries given as they were.
    const int kept = form_.ListBox1.Items.Count();
    EXPECT_TRUE(test::PumpUntil([&] { return share->closed(); }, 5000))
        << "the reading ended with the stop";
    test::Pump();
    EXPECT_LE(share->given(), givenAtTheStop + 1) << "entries read after the stop";
    EXPECT_EQ(form_.ListBox1.Items.Count(), kept) << "a stopped Load adds no row";
    EXPECT_FALSE(share->exhausted()) << "the share was not read to its end";
    ExpectAPrefixOfTheShare(*share);
    EXPECT_EQ(form_.Label1.Caption(), path_);
    EXPECT_EQ(form_.Label1.Hint, path_);
    EXPECT_EQ(test::Beeps(), 0) << "no information beep: the listing is not complete";
    EXPECT_TRUE(test::MessageBoxes().shown.empty()) << "Esc asks nothing";
    EXPECT_EQ(::GetFocus(), c.focus->Handle()) << "the focus stays";
    EXPECT_EQ(f.Memo1.Caption(), u"") << "the Esc reached no control";
    EXPECT_EQ(f.Edit1.Caption(), u"");
  }

  auto whole = std::make_shared<SlowShare>(20000, false);
  form_.ListFolder(path_, whole, whole);
  ASSERT_TRUE(test::WaitForLoad(form_));
  ExpectRowsOfTheShare(20000);
  EXPECT_EQ(test::Beeps(), 1);
}

// The close question is the system's own message box here, so its modal loop is the one the
// Load's messages go through while it asks.
TEST_F(LongLoadTest, TheCloseQuestionAskedDuringALoadLetsItGoOnAndNoKeepsTheProgramAndTheRows) {
  const struct {
    const char* name;
    const wchar_t* watcherAction;
    std::function<void()> ask;
  } cases[] = {
      {"Alt+F4", L"none", [] { test::Press(VK_F4, {VK_MENU}); }},
      // Without a window manager, Wine leaves the caption to the window manager that is not
      // there: over it WindowFromPoint gives the desktop, and no click reaches the close box.
      // The close box, Windows' own or the window manager's under Wine, sends this.
      {"the close box", L"none",
       [this] { ::PostMessageW(form_.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"the end of the session", L"endsession", [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetForm(form_);
    form_.CheckBox1.SetChecked(false);
    ::SetForegroundWindow(form_.Handle());
    ::SetFocus(form_.ListBox1.Handle());
    auto share = std::make_shared<SlowShare>(1000000);
    Watcher watcher(form_, c.watcherAction, 2);
    ASSERT_TRUE(watcher.started()) << watcher.why();
    CloseQuestion question(form_, IDNO);
    form_.ListFolder(path_, share, share);
    watcher.WindowAnswers();
    ASSERT_TRUE(test::PumpUntil([&] { return ShowsProgress(); }, 5000))
        << "the progress shows half a second into the Load";
    c.ask();
    const CloseQuestion::Seen seen = question.Answered();
    ASSERT_TRUE(seen.asked) << "the close question came";
    EXPECT_EQ(seen.text, L"Na pewno chcesz zamknąć program ?");
    EXPECT_GT(seen.rowsLater, seen.rowsWhenAsked) << "rows kept coming while the box was up";
    EXPECT_TRUE(seen.labelLater.starts_with(ui::Wide(path_ + u" — wczytano ")))
        << "the Load went on while the box was up";

    ASSERT_TRUE(form_.Loading()) << "the Load still ran after the answer";
    share->End();
    ASSERT_TRUE(test::WaitForLoad(form_));
    const WatchReport report = watcher.Finish();
    if (c.watcherAction == std::wstring(L"endsession")) {
      EXPECT_NE(report.actedAt, 0);
      EXPECT_EQ(report.answer, FALSE) << "No refuses the end of the session";
    }
    EXPECT_TRUE(::IsWindow(form_.Handle()));
    EXPECT_TRUE(share->exhausted()) << "the Load went on to its end";
    ExpectRowsOfTheShare(share->given());
    EXPECT_EQ(test::Beeps(), 1) << "a complete listing";
    EXPECT_EQ(form_.Label1.Caption(), path_);
  }
}

}  // namespace
