// Where a running Load meets the rest of the window: the focus when the window comes back to the
// front, clicks that arrive while it runs, the emptying of a long previous listing, and a drop.
#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/text.h"
#include "support/app_fixture.h"
#include "clipboard.h"
#include "input.h"
#include "temp_folder.h"
#include "ui/text_convert.h"

namespace {

// A share of files "plik<i>.dat" of one byte; from entry `holdAt` on, the reading waits until
// the test lets it go on (Release), so a Load runs exactly as long as a test needs.
class HeldShare final : public spisator::core::DirectoryEnumeration,
                        public spisator::core::FileSizeLookup {
 public:
  HeldShare(int count, int holdAt)
      : count_(count), holdAt_(holdAt), released_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~HeldShare() override { ::CloseHandle(released_); }
  HeldShare(const HeldShare&) = delete;
  HeldShare& operator=(const HeldShare&) = delete;

  spisator::core::FindResult FindFirst(std::u16string_view,
                                       spisator::core::DirectoryEntry& entry) override {
    return FindNext(entry);
  }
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
  std::uint64_t QueryFileSize(std::u16string_view) override { return 1; }
  unsigned LookupsInFlight(std::u16string_view) override { return 2; }

  // The reading waits at `holdAt`.
  bool Held() const { return held_.load(); }
  void Release() { ::SetEvent(released_); }

 private:
  const int count_;
  const int holdAt_;
  const HANDLE released_;
  std::atomic<bool> held_{false};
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

class LoadEdgesTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ResetForm(form_);
    form_.CheckBox1.SetChecked(false);
    ::SetForegroundWindow(form_.Handle());
    ::SetFocus(form_.ListBox1.Handle());
    test::Pump();
  }
  void TearDown() override {
    if (form_.Loading()) form_.StopLoad();
    form_.BrowseForFolder = [](BROWSEINFOW& info) { return ::SHBrowseForFolderW(&info); };
    test::Pump();
  }
  // Starts a Load of a share held after its first rows, and waits until it holds there.
  std::shared_ptr<HeldShare> StartHeldLoad() {
    auto share = std::make_shared<HeldShare>(1000, 100);
    form_.ListFolder(path_, share, share);
    EXPECT_TRUE(form_.Loading());
    EXPECT_TRUE(test::PumpUntil([&] { return share->Held(); }, 10000));
    return share;
  }

  TForm1& form_ = test::Form();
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

}  // namespace
