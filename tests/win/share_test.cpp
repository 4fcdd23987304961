// The program's window listing a real share: the stand-in that scripts/fuse-share.sh mounts with
// FUSE and maps as the network drive N: (testkit/share.h), its lookups waiting like a server's
// round trips, its listing blocked until the test releases it. Where this machine has no
// /dev/fuse the cases say so and skip.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "answer_clock.h"
#include "child_process.h"
#include "clock.h"
#include "host.h"
#include "core/size_label.h"
#include "input.h"
#include "listing/folder_item.h"
#include "share.h"
#include "support/answer_watch.h"
#include "support/app_fixture.h"
#include "ui/text_convert.h"

namespace {

class AShare : public testing::Test {
 protected:
  void SetUp() override {
    test::ResetForm(form_);
    form_.CheckBox1.SetChecked(false);  // files
    form_.LoadSettings = {};
    test::TellShare(L"delay-20");
    test::TellShare(L"reset");
  }
  void TearDown() override {
    form_.StopLoad();
    test::TellShare(L"release");
    test::TellShare(L"delay-20");
    form_.BrowseForFolder = [](BROWSEINFOW& info) { return ::SHBrowseForFolderW(&info); };
    form_.ChosenFolderPath = &FolderItemPath;
    test::ResetForm(form_);
  }

  TForm1& form_ = test::Form();
};

// While the share's listing does not answer, the window answers another program within 100 ms;
// Esc then ends the Load at once and quietly (no box, no beep), the listing still waiting, and
// "Wczytaj" lists a folder again. Under Wine the stop's cancel does not free a thread inside a
// FUSE call: it stays there until the share is released at the end.
TEST_F(AShare, WhoseListingWaitsLeavesTheWindowAnsweringAndEscEndsTheLoadQuietly) {
  SPISATOR_REQUIRE_SHARE();
  const test::BlockedListing blocked;
  const HWND window = form_.Handle();
  ::SetForegroundWindow(window);
  ::SetFocus(form_.ListBox1.Handle());
  test::Pump();

  // If the test has not stopped the watch after 20 s, it releases the share's listing, so that a
  // window stuck behind it comes back and the test reports how long it waited instead of hanging.
  std::atomic<bool> released{false};
  const long long started = test::Ticks();
  test::AnswerWatch watch(window, 20, [&] {
    if (!released && test::TicksToMs(test::Ticks() - started) > 20000) {
      released = true;
      test::TellShare(L"release");
    }
  });
  form_.ListFolder(ui::FromWide(test::kStuckShareFolder));
  ASSERT_TRUE(test::PumpUntil([] { return test::AskShare(L"listings-waiting") == 1; }, 15000))
      << "the Load's listing reached the share (and stayed there: it is released only when the "
         "window has not answered for 20 s; slowest answer so far "
      << watch.BeforeBegin().WindowMs() << " ms)";
  EXPECT_TRUE(form_.Loading());
  // A second of answers while the listing waits, this thread only handling the window's messages
  // (before, it asked the share, a file system in another process).
  watch.Begin();
  ASSERT_TRUE(test::PumpUntil([&] { return watch.Answers().Looks() >= 40; }, 30000));
  watch.Stop();
  // Within 100 ms more than a thread that only answers: what the window's thread was busy or
  // blocked, not what the machine made every thread wait.
  EXPECT_LE(watch.Answers().WindowMs(), 100.0 + watch.Answers().ReferenceMs())
      << "the window answered at once throughout: " << watch.Answers().Figures();
  ASSERT_FALSE(released) << "the window was stuck until the share was released";
  ASSERT_EQ(test::AskShare(L"listings-waiting"), 1);

  const long long pressed = test::Ticks();
  test::Press(VK_ESCAPE);
  EXPECT_TRUE(test::PumpUntil([&] { return !form_.Loading(); }, 5000)) << "Esc ends the Load";
  EXPECT_LT(test::TicksToMs(test::Ticks() - pressed), 500.0);
  test::PumpFor(200);  // what the stop left queued
  EXPECT_EQ(test::AskShare(L"listings-waiting"), 1) << "the listing still waits";
  EXPECT_TRUE(test::MessageBoxes().shown.empty()) << "a stop shows no box";
  EXPECT_EQ(test::Beeps(), 0);
  EXPECT_EQ(form_.ListBox1.Items.Count(), 0);
  EXPECT_TRUE(::IsWindowEnabled(form_.Button1.Handle()));

  // "Wczytaj" again, the folder dialog answered with the slow folder of the same share. Under
  // Wine one thread's directory listing holds a lock of the process (ntdll reads a folder with
  // the process's current directory set to it), so the new Load's listing, like any other in
  // this process, waits until the stuck one returns: the share is released once the new Load
  // has begun. (The shell's path parsing lists folders too: the dialog's stand-in hands over the
  // desktop's item and the path stand-in says which folder it is.)
  form_.BrowseForFolder = [](BROWSEINFOW&) {
    PIDLIST_ABSOLUTE desktop = nullptr;
    return SUCCEEDED(::SHGetFolderLocation(nullptr, CSIDL_DESKTOP, nullptr, 0, &desktop)) ? desktop
                                                                                          : nullptr;
  };
  form_.ChosenFolderPath = [](PCIDLIST_ABSOLUTE) { return ui::FromWide(test::kSlowShareFolder); };
  form_.Button1.Click();
  EXPECT_TRUE(form_.Loading()) << "Wczytaj starts a Load";
  EXPECT_EQ(test::AskShare(L"listings-waiting"), 1) << "the first Load's listing waited throughout";
  test::TellShare(L"release");
  ASSERT_TRUE(test::WaitForLoad(form_, 60000));
  EXPECT_EQ(form_.ListBox1.Items.Count(), test::kSlowShareFiles);
  EXPECT_EQ(test::Beeps(), 1) << "the new Load ended complete";
  EXPECT_TRUE(test::MessageBoxes().shown.empty());
}

// For the message of a drive that is not the network drive it should be: what this prefix's
// registry says of N: (Wine's mount manager reads it as it starts), whether the mount manager,
// which Wine asks for a drive's type, answers at all, and the type a second later, which tells a
// passing state from a lasting one (the type has been waited for already, as the manager may
// start after the test).
std::string WhyNIsNotANetworkDrive() {
  wchar_t value[64]{};
  DWORD size = sizeof(value);
  const LSTATUS status = ::RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Wine\\Drives", L"n:",
                                        RRF_RT_REG_SZ, nullptr, value, &size);
  std::string why = "the key in this prefix: " +
                    (status == ERROR_SUCCESS ? "\"" + test::Narrow(value) + "\""
                                             : "no value (error " + std::to_string(status) + ")");
  const HANDLE manager =
      ::CreateFileW(L"\\\\.\\MountPointManager", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
  if (manager == INVALID_HANDLE_VALUE) {
    why += "; the mount manager does not open (error " + std::to_string(::GetLastError()) + ")";
  } else {
    why += "; the mount manager opens";
    ::CloseHandle(manager);
  }
  test::PumpFor(1000);
  return why + "; the drive's type a second later: " + std::to_string(::GetDriveTypeW(L"N:\\"));
}

// On a drive the system maps to a share, the Load keeps the share's number of lookups in flight:
// sixteen, each waiting on its round trip (here 100 ms, so that all of them are seen waiting at
// once however busy the machine is), every file's size looked up once after the listing.
TEST_F(AShare, OnANetworkDriveHasSixteenLookupsInFlight) {
  SPISATOR_REQUIRE_SHARE();
  ASSERT_EQ(test::DriveTypeOnceItIs(L"N:\\", DRIVE_REMOTE), static_cast<UINT>(DRIVE_REMOTE))
      << "N: is mapped as a network drive (HKLM\\Software\\Wine\\Drives); "
      << WhyNIsNotANetworkDrive();
  test::TellShare(L"delay-100");
  test::TellShare(L"reset");
  form_.ListFolder(ui::FromWide(test::kSlowShareFolder));
  ASSERT_TRUE(test::WaitForLoad(form_, 120000));
  EXPECT_EQ(form_.ListBox1.Items.Count(), test::kSlowShareFiles);
  EXPECT_EQ(test::MessageBoxes().shown.size(), 0u);
  EXPECT_EQ(test::AskShare(L"lookups"), test::kSlowShareFiles)
      << "every file's size was looked up once the listing had given it";
  EXPECT_EQ(test::AskShare(L"most-lookups-in-flight"), 16);
  EXPECT_EQ(form_.SizeLabels->Get(0), spisator::core::FormatSizeLabel(100, u"."))
      << "the first file's size, 100 bytes";
}

}  // namespace
