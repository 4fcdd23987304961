// Where a running Load meets the rest of the window: the focus when the window comes back to the
// front, clicks that arrive while it runs, the emptying of a long previous listing, and a drop.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text.h"
#include "support/answer_watch.h"
#include "support/fake_share.h"
#include "support/running_load_fixture.h"
#include "clipboard.h"
#include "answer_clock.h"
#include "clock.h"
#include "input.h"
#include "temp_folder.h"
#include "ui/text_convert.h"

namespace {

// A share of files "plik<i>.dat" of one byte; at entry `holdAt` (-1: none) the reading waits
// until the test lets it go on (Release), so a Load runs exactly as long as a test needs. It notes
// a stop's cancel, which a stopped Load sends at once, and lets the held call go on waiting, as a
// share that does not answer does.
class HeldShare final : public test::FakeShare, public spisator::core::FileSizeLookup {
 public:
  HeldShare(int count, int holdAt)
      : count_(count), holdAt_(holdAt), released_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~HeldShare() override { ::CloseHandle(released_); }

  spisator::core::FindResult FindNext(spisator::core::DirectoryEntry& entry) override {
    if (next_ == holdAt_) {
      held_ = true;
      ::WaitForSingleObject(released_, INFINITE);
    }
    if (next_ == count_) return spisator::core::kNoMoreEntries;
    name_ = u"plik" + spisator::core::IntToText(next_++) + u".dat";
    entry.name = name_;
    entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
    return spisator::core::kFoundEntry;
  }
  void FindClose() override {}
  void CancelWaits() override { cancelled_ = true; }
  std::uint64_t QueryFileSize(std::u16string_view) override { return 1; }
  unsigned LookupsInFlight(std::u16string_view) override { return 2; }

  // The reading waits at `holdAt`.
  bool Held() const { return held_.load(); }
  void Release() { ::SetEvent(released_); }
  // The Load was stopped.
  bool Cancelled() const { return cancelled_.load(); }

 private:
  const int count_;
  const int holdAt_;
  const HANDLE released_;
  std::atomic<bool> held_{false};
  std::atomic<bool> cancelled_{false};
  int next_ = 0;
  std::u16string name_;
};

// Lets a held share go on whatever way the test ends, so no thread of its Load waits for ever.
struct ReleaseAtTheEnd {
  std::shared_ptr<HeldShare> share;
  ~ReleaseAtTheEnd() { share->Release(); }
};

// A top-level window of the test's own that takes the activation from the form, as another
// program's window does when the user works in it.
class OtherWindow {
 public:
  OtherWindow()
      : window_(::CreateWindowExW(0, L"STATIC", L"Inny program", WS_OVERLAPPED | WS_VISIBLE, 0, 0,
                                  200, 100, nullptr, nullptr, ::GetModuleHandleW(nullptr),
                                  nullptr)) {}
  ~OtherWindow() { ::DestroyWindow(window_); }
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;
  HWND Handle() const { return window_; }

 private:
  HWND window_;
};

class LoadEdgesTest : public test::RunningLoadFixture {
 protected:
  void TearDown() override {
    RunningLoadFixture::TearDown();
    form_.BrowseForFolder = [](BROWSEINFOW& info) { return ::SHBrowseForFolderW(&info); };
  }
  // Starts a Load of a share held after its first rows, and waits until it holds there.
  std::shared_ptr<HeldShare> StartHeldLoad() {
    auto share = std::make_shared<HeldShare>(1000, 100);
    form_.ListFolder(path_, share, share);
    EXPECT_TRUE(form_.Loading());
    EXPECT_TRUE(test::PumpUntil([&] { return share->Held(); }, 10000));
    return share;
  }

  const std::u16string path_ = u"\\\\serwer\\udział";
};

// A Load started while another program is in front (a folder dropped from Explorer): the button
// the window remembers as focused is disabled before the window comes back. Coming back, the
// focus goes to the next tab stop, where keys work: Esc stops the Load.
TEST_F(LoadEdgesTest, BackInFrontDuringALoadTheFocusGoesToTheTabStopAfterADisabledButton) {
  TForm1& f = form_;
  const struct {
    const char* name;
    ui::TButton* focused;
    ui::TWinControl* after;  // the next control in the tab order that takes the focus
  } cases[] = {
      {"\"Wczytaj\"", &f.Button1, &f.CheckBox1},
      {"\"Do schowka\"", &f.Button2, &f.Edit1},
      {"\"Jako linię\", the last tab stop", &f.Button3, &f.ListBox1},
  };
  OtherWindow other;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetForm(form_);
    ::SetForegroundWindow(form_.Handle());
    ::SetFocus(c.focused->Handle());
    test::Pump();
    ASSERT_EQ(::GetFocus(), c.focused->Handle());
    ::SetForegroundWindow(other.Handle());
    test::Pump();
    ASSERT_NE(::GetActiveWindow(), form_.Handle()) << "the other window is in front";

    const ReleaseAtTheEnd release{StartHeldLoad()};
    ASSERT_FALSE(c.focused->Enabled());
    ::SetForegroundWindow(form_.Handle());
    test::Pump();
    ASSERT_EQ(::GetActiveWindow(), form_.Handle());
    EXPECT_EQ(::GetFocus(), c.after->Handle());
    EXPECT_TRUE(::IsWindowEnabled(::GetFocus())) << "the focus is on a control that takes keys";

    test::Press(VK_ESCAPE);
    EXPECT_TRUE(test::PumpUntil([&] { return !form_.Loading(); }, 5000)) << "Esc stopped the Load";
    EXPECT_EQ(test::Beeps(), 0);
    EXPECT_TRUE(test::MessageBoxes().shown.empty());
  }
}

// The buttons are disabled while a Load runs, but a click can still come as a message (another
// program's, or one queued before the Load began): it does nothing, and the Load goes on.
TEST_F(LoadEdgesTest, AClickOfAnyButtonThatArrivesWhileALoadRunsDoesNothing) {
  TForm1& f = form_;
  int dialogs = 0;
  form_.BrowseForFolder = [&dialogs](BROWSEINFOW&) -> PIDLIST_ABSOLUTE {
    ++dialogs;
    return nullptr;
  };
  ASSERT_TRUE(test::PutOnClipboard(u"wartownik", nullptr, 5000));
  const std::shared_ptr<HeldShare> share = StartHeldLoad();
  const ReleaseAtTheEnd release{share};
  ASSERT_TRUE(test::PumpUntil([&] { return f.ListBox1.Items.Count() == 100; }, 10000));
  for (ui::TButton* button : {&f.Button1, &f.Button2, &f.Button3}) {
    ::SendMessageW(f.Handle(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button->Handle()), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button->Handle()));
    test::Pump();
  }
  EXPECT_TRUE(form_.Loading()) << "the Load goes on";
  EXPECT_EQ(dialogs, 0) << "no folder dialog";
  EXPECT_EQ(test::ReadClipboard(5000).text, u"wartownik") << "nothing copied";
  EXPECT_EQ(test::Beeps(), 0);

  share->Release();
  ASSERT_TRUE(test::WaitForLoad(form_));
  EXPECT_EQ(f.ListBox1.Items.Count(), 1000);
  EXPECT_EQ(test::Beeps(), 1) << "only the Load's own beep";
}

// A list of a million rows takes about a second to empty at once. Esc while the next Load
// removes them stops the reading, and the rows go on going a slice at a time, the window
// answering in between; the stopped Load ends, quietly, once the list is empty.
TEST_F(LoadEdgesTest, EscWhileAMillionRowsOfThePreviousListingGoLetsThemGoInSlices) {
  constexpr int kOldRows = 1000000;
  auto old = std::make_shared<HeldShare>(kOldRows, -1);
  form_.ListFolder(u"C:\\stary", old, old);
  ASSERT_TRUE(test::WaitForLoad(form_, 280000));
  ASSERT_EQ(form_.ListBox1.Items.Count(), kOldRows);
  test::Beeps() = 0;

  // The next Load's share gives nothing: every row the list loses is one of the old ones.
  auto next = std::make_shared<HeldShare>(1000, 0);
  const ReleaseAtTheEnd release{next};
  test::AnswerWatch watch(form_.Handle(), 2);
  watch.Begin();
  form_.ListFolder(path_, next, next);
  ASSERT_TRUE(test::PumpUntil([&] { return form_.ListBox1.Items.Count() < kOldRows; }, 10000))
      << "the emptying began";
  const long long pressed = test::Ticks();
  test::Press(VK_ESCAPE);
  // The rows left when the Esc was handled (the stop cancels the share's call at once), and the
  // counts seen after it.
  std::vector<int> after;
  bool loadingAtTheStop = false;
  ASSERT_TRUE(test::PumpUntil(
      [&] {
        if (!next->Cancelled()) return false;
        if (after.empty()) loadingAtTheStop = form_.Loading();
        const int rows = form_.ListBox1.Items.Count();
        if (after.empty() || after.back() != rows) after.push_back(rows);
        return !form_.Loading();
      },
      60000))
      << "Esc stopped the Load, and it ended";
  const double endedAfter = test::TicksToMs(test::Ticks() - pressed);
  const test::AnswerClock& answers = watch.Stop();
  std::printf(
      "  Esc with %d old rows left: the Load ended %.0f ms later; the window's longest wait for "
      "an answer %.0f ms (an idle thread's %.0f ms)\n",
      after.front(), endedAfter, answers.WindowMs(), answers.ReferenceMs());

  EXPECT_TRUE(loadingAtTheStop) << "the stop waits for the old rows to go";
  EXPECT_GT(after.front(), kOldRows / 2)
      << "most old rows were still there as the Esc stopped the Load";
  EXPECT_TRUE(std::is_sorted(after.rbegin(), after.rend()));
  EXPECT_EQ(after.back(), 0);
  EXPECT_EQ(form_.ListBox1.Items.Count(), 0) << "no old row stays, no new one came";
  EXPECT_EQ(form_.SizeLabels->Count(), 0);
  // A generous bound: emptying the list at once takes about 900 ms here, a slice 6 ms.
  EXPECT_LT(answers.WindowMs(), 500.0 + answers.ReferenceMs())
      << "the window answered throughout: " << answers.Figures();
  EXPECT_EQ(form_.Label1.Caption(), path_);
  EXPECT_EQ(test::Beeps(), 0) << "a stopped Load ends quietly";
  EXPECT_TRUE(test::MessageBoxes().shown.empty());
  EXPECT_TRUE(form_.Button1.Enabled());
}

// Whether a dropped path is a folder is found out by the Load's reader, not by the drop's handler
// on the window's thread, where a share that has gone would keep the window waiting: the handler
// returns with the Load begun. A file, or a path that is not there, then leaves the window as it
// was: the rows and their labels, the label, no beep, no box. (The message's way to the handler
// is LoadTest's; no folder here can make the check wait as a server that has gone does.)
TEST_F(LoadEdgesTest, ADroppedPathIsCheckedByTheLoadAndAFileOrAPathNotThereChangesNothing) {
  test::TempFolder folder;
  folder.File(u"a.txt", 5);
  folder.File(u"b.txt", 6);
  folder.Folder(u"podkatalog");
  form_.ListFolder(folder.Path());
  ASSERT_TRUE(test::WaitForLoad(form_));
  ASSERT_EQ(form_.ListBox1.Items.Count(), 2);
  const auto rows = [this] {
    std::vector<std::u16string> seen;
    for (int i = 0; i < form_.ListBox1.Items.Count(); ++i)
      seen.push_back(form_.ListBox1.Items.Get(i) + u" | " + form_.SizeLabels->Get(i));
    return seen;
  };
  const std::vector<std::u16string> before = rows();
  test::Beeps() = 0;

  const struct {
    const char* name;
    std::u16string path;
  } cases[] = {
      {"a file", folder / u"a.txt"},
      {"a path that is not there", folder / u"nie ma"},
      {"a folder's path in a folder that is not there", folder / u"nie ma\\podkatalog"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form_.FormDropFiles(nullptr, {c.path});
    EXPECT_TRUE(form_.Loading()) << "the drop's handler left the check to the Load";
    ASSERT_TRUE(test::WaitForLoad(form_));
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(form_.Label1.Caption(), folder.Path());
    EXPECT_EQ(form_.Label1.Hint, folder.Path());
    EXPECT_EQ(test::Beeps(), 0);
    EXPECT_TRUE(test::MessageBoxes().shown.empty());
    EXPECT_TRUE(form_.Button1.Enabled());
  }

  // A dropped folder is listed.
  form_.FormDropFiles(nullptr, {folder / u"podkatalog"});
  ASSERT_TRUE(test::WaitForLoad(form_));
  EXPECT_EQ(form_.ListBox1.Items.Count(), 0);
  EXPECT_EQ(form_.Label1.Caption(), folder / u"podkatalog");
  EXPECT_EQ(test::Beeps(), 1);
}

}  // namespace
