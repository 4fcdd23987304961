// The real spisator.exe closed while its Load waits in a share that does not answer (the
// stand-in of testkit/share.h, mapped as the network drive N:), then started again. This binary
// makes no window of its own: one instance runs per session.
#include <windows.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "clock.h"
#include "folder_dialog.h"
#include "program.h"
#include "share.h"

namespace {

constexpr wchar_t kCloseCaption[] = L"Potwierdź zamknięcie programu";

// "Tak" to the close question while the Load's listing waits in the share: the window goes, and
// a new start shows its window while the first process is still there. Under Wine a process
// cannot end while one of its threads is inside a FUSE call that has not answered (neither
// CancelSynchronousIo nor ExitProcess frees it), so the first program stays until the share is
// released; then it ends with status 0. Only the single-instance marker released with the window
// lets the second start show its window meanwhile.
TEST(TheRealProgram, ClosedWhileAShareDoesNotAnswerLetsANewStartShowItsWindow) {
  SPISATOR_REQUIRE_SHARE();
  const test::BlockedListing blocked;

  test::Program first;
  ASSERT_TRUE(first.Started());
  const HWND window = first.MainWindow();
  ASSERT_NE(window, nullptr) << "the program showed no window";
  ::WaitForInputIdle(first.Handle(), 5000);
  const HWND load = ::FindWindowExW(window, nullptr, L"Button", L"Wczytaj");
  ASSERT_NE(load, nullptr);

  // The folder dialog is modal: the click is posted.
  ::PostMessageW(load, BM_CLICK, 0, 0);
  const HWND dialog = test::WaitFor([&] {
    for (HWND shown : test::TopWindowsOf(first.Id(), L"#32770"))
      if (::FindWindowExW(shown, nullptr, L"Static", L"Wybierz katalog ....") != nullptr)
        return shown;
    return HWND{};
  });
  ASSERT_NE(dialog, nullptr) << "no folder dialog";
  const std::string picked = test::PickFolder(dialog, first.Handle(), test::kStuckShareFolder);
  ASSERT_EQ(picked, "") << "folder dialog: " << picked;
  ASSERT_TRUE(test::WaitFor([] { return test::AskShare(L"listings-waiting") == 1; }))
      << "the Load's listing reached the share";
  ASSERT_EQ(test::ProcessWaitingInTheShare(), "spisator.exe")
      << "the listing waiting in the share is the program's\n"
      << test::WhoWaitsInTheShare();

  // What the close box sends (Windows' own, or under Wine the window manager's).
  ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  const HWND box = first.TopWindow(L"#32770", kCloseCaption);
  ASSERT_NE(box, nullptr) << "the close question did not come";
  const long long answered = test::Ticks();
  ::PostMessageW(::GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
  EXPECT_TRUE(test::WaitFor([window] { return !::IsWindowVisible(window); }))
      << "the window went after Tak";
  const double windowWent = test::TicksToSeconds(test::Ticks() - answered);
  // Without a window manager Wine waits 2 s for one before a window is hidden; the window does
  // not wait for the share.
  EXPECT_LT(windowWent, 5.0) << "the window went at once";
  ASSERT_EQ(test::AskShare(L"listings-waiting"), 1) << "the share still does not answer";
  ASSERT_TRUE(first.Running())
      << "under Wine the first program cannot end while its thread waits in the share; "
         "without that this case shows nothing\n"
      << test::WhoWaitsInTheShare();

  const long long started = test::Ticks();
  test::Program second;
  ASSERT_TRUE(second.Started());
  const HWND secondWindow = second.MainWindow();
  EXPECT_NE(secondWindow, nullptr)
      << "a new start showed no window while the first program waited in the share (it ended "
         "with status "
      << second.ExitCode(0) << ")";
  const double secondShowed = test::TicksToSeconds(test::Ticks() - started);
  EXPECT_TRUE(first.Running()) << "the first program was still there as the second one showed\n"
                               << test::WhoWaitsInTheShare();
  std::printf("window gone %.2f s after Tak; the second start's window after %.2f s\n", windowWent,
              secondShowed);

  const bool firstStayed = first.ExitCode(3000) == STILL_ACTIVE;
  std::printf("the first program %s 3 s after the second one showed its window\n",
              firstStayed ? "was still there" : "had ended");

  // The share answers at last: the first program ends, with its status.
  test::TellShare(L"release");
  EXPECT_EQ(first.ExitCode(test::kLongWait), 0u) << "the first program ended with status 0";
  if (secondWindow != nullptr) {
    ::PostMessageW(secondWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    const HWND secondBox = second.TopWindow(L"#32770", kCloseCaption);
    ASSERT_NE(secondBox, nullptr);
    ::PostMessageW(::GetDlgItem(secondBox, IDYES), BM_CLICK, 0, 0);
    EXPECT_EQ(second.ExitCode(test::kLongWait), 0u);
  }
}

}  // namespace
