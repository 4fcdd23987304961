// The real spisator.exe in its own processes: one instance per session, the close confirmation
// answered in the real message box, the exit status, the window at 150 % DPI, and its place in
// the work area at 100, 175 and 200 %.
#include <windows.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "clock.h"
#include "input.h"
#include "log_pixels.h"
#include "program.h"

namespace {

using test::Program;

// The program's close question, waited for.
HWND ConfirmBox(const Program& program) {
  return program.TopWindow(L"#32770", L"Potwierdź zamknięcie programu");
}

std::wstring BoxText(HWND box) {
  std::wstring text;
  ::EnumChildWindows(
      box,
      [](HWND child, LPARAM data) -> BOOL {
        wchar_t cls[32]{}, t[256]{};
        ::GetClassNameW(child, cls, 32);
        ::GetWindowTextW(child, t, 256);
        if (std::wstring(cls) == L"Static" && t[0] != 0) *reinterpret_cast<std::wstring*>(data) = t;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&text));
  return text;
}

void Answer(HWND box, int button) {
  HWND control = ::GetDlgItem(box, button);
  ASSERT_NE(control, nullptr);
  ::PostMessageW(control, BM_CLICK, 0, 0);
}

TEST(ProcessTest, OneInstancePerSessionAndTheCloseIsConfirmed) {
  Program first;
  ASSERT_TRUE(first.Started()) << first.Why();
  HWND window = first.MainWindow();
  ASSERT_NE(window, nullptr);
  RECT before{};
  ::GetWindowRect(window, &before);

  {
    // A second start ends by itself with status 0 and leaves the first one alone.
    Program second;
    ASSERT_TRUE(second.Started()) << second.Why();
    EXPECT_EQ(second.ExitCode(15000), 0u);
  }
  RECT after{};
  ::GetWindowRect(window, &after);
  EXPECT_TRUE(::IsWindow(window));
  EXPECT_EQ(before.left, after.left);
  EXPECT_EQ(before.top, after.top);

  // Close: the box asks; No keeps the program, Yes ends it with status 0.
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  HWND box = ConfirmBox(first);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(BoxText(box), L"Na pewno chcesz zamknąć program ?");
  EXPECT_NE(::GetDlgItem(box, IDYES), nullptr);
  Answer(box, IDNO);
  EXPECT_EQ(first.ExitCode(1000), STILL_ACTIVE);
  EXPECT_TRUE(::IsWindow(window));

  // The end of the session asks the same question; No refuses it.
  std::thread answerer([&] {
    if (HWND asking = ConfirmBox(first)) Answer(asking, IDNO);
  });
  DWORD_PTR result = 1;
  ::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000,
                        &result);
  answerer.join();
  EXPECT_EQ(result, static_cast<DWORD_PTR>(FALSE));
  EXPECT_EQ(first.ExitCode(500), STILL_ACTIVE);

  ::PostMessageW(window, WM_CLOSE, 0, 0);
  box = ConfirmBox(first);
  ASSERT_NE(box, nullptr);
  Answer(box, IDYES);
  EXPECT_EQ(first.ExitCode(15000), 0u);

  // Once the first instance has ended, the next start runs normally.
  Program third;
  ASSERT_TRUE(third.Started()) << third.Why();
  EXPECT_NE(third.MainWindow(), nullptr);
}

TEST(ProcessTest, At150PercentEverythingScales) {
  test::LogPixelsSetting dpi(144);
  Program program;
  ASSERT_TRUE(program.Started()) << program.Why();
  HWND window = program.MainWindow();
  ASSERT_NE(window, nullptr);

  RECT client{};
  ::GetClientRect(window, &client);
  EXPECT_EQ(client.right, ::MulDiv(650, 144, 96));
  EXPECT_EQ(client.bottom, ::MulDiv(555, 144, 96));
  RECT frame{};
  ::GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, ::GetSystemMetrics(SM_CXSCREEN) / 2 - client.right / 2);

  struct Child {
    const wchar_t* cls;
    const wchar_t* text;
    RECT design;
  };
  for (const Child& c : {Child{L"Button", L"Wczytaj", {8, 523, 83, 548}},
                         Child{L"Button", L"Jako linię", {170, 522, 245, 547}}}) {
    HWND child = ::FindWindowExW(window, nullptr, c.cls, c.text);
    ASSERT_NE(child, nullptr);
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, ::MulDiv(c.design.left, 144, 96));
    EXPECT_EQ(r.top, ::MulDiv(c.design.top, 144, 96));
    EXPECT_EQ(r.right - r.left, ::MulDiv(c.design.right - c.design.left, 144, 96));
  }
  HWND list = ::FindWindowExW(window, nullptr, L"ListBox", nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), ::MulDiv(30, 144, 96));
}

// The program as it starts, before anything has written its controls: the list is empty and
// the label has no hint until a folder is listed. The pointer resting on the label shows no hint
// for several times as long as the prefix box's own hint took to come, and the box's hint shows
// that hints come here at all.
TEST(ProcessTest, AtAFreshStartTheListIsEmptyAndTheLabelShowsNoHint) {
  // The pointer away from where the window comes (it is centred on the screen): a control that
  // the pointer already lies over as the window appears takes its first move then, and one more
  // move over the same control does not start its hint's pause again.
  test::MoveTo(POINT{0, 0});
  Program program;
  ASSERT_TRUE(program.Started()) << program.Why();
  HWND window = program.MainWindow();
  ASSERT_NE(window, nullptr);
  ::WaitForInputIdle(program.Handle(), test::kLongWait);
  HWND list = ::FindWindowExW(window, nullptr, L"ListBox", nullptr);
  HWND label = ::FindWindowExW(window, nullptr, L"Static", L"Katalog");
  HWND prefix = ::FindWindowExW(window, nullptr, L"Edit", nullptr);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(label, nullptr);
  ASSERT_NE(prefix, nullptr);
  EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 0);

  // Hints show only while a window of the program is the foreground window, which it is when
  // its pause ends: the pointer comes onto the prefix box once it is.
  ::SetForegroundWindow(window);
  ASSERT_TRUE(test::WaitFor([&] { return ::GetForegroundWindow() == window; }))
      << "the program's window did not come to the foreground";
  const auto shownHint = [&]() -> HWND {
    const std::vector<HWND> hints = test::TopWindowsOf(program.Id(), L"SpisatorHint");
    return hints.empty() ? nullptr : hints.front();
  };
  const long long before = test::Ticks();
  test::MoveTo(test::CentreOf(prefix));
  HWND hint = test::WaitFor(shownHint);
  ASSERT_NE(hint, nullptr) << "the prefix box showed no hint: hints cannot be seen here ("
                           << (::GetForegroundWindow() == window ? "the program's" : "another")
                           << " window is in the foreground)";
  EXPECT_EQ(test::TextOf(hint), L"Wstaw przed");
  const double took = test::TicksToMs(test::Ticks() - before);

  test::MoveTo(test::CentreOf(label));
  ASSERT_TRUE(test::WaitFor([&] { return shownHint() == nullptr; })) << "leaving hid the hint";
  const long long resting = test::Ticks();
  const double rest = std::max(4 * took, 2000.0);
  while (test::TicksToMs(test::Ticks() - resting) < rest) {
    if (HWND shown = shownHint()) {
      ADD_FAILURE() << "a hint over the label at start: " << test::Narrow(test::TextOf(shown));
      break;
    }
    ::Sleep(50);
  }
}

// A start that fails says why, for the test's message: the call, the system's code with its
// text, and the command line as it was given.
TEST(ProcessTest, AStartThatFailsSaysWhy) {
  const std::wstring missing = test::BesideThisProgram(L"no-such-program.exe");
  const test::ChildProcess child(L"\"" + missing + L"\" --an-argument");
  ASSERT_FALSE(child.Started());
  EXPECT_EQ(child.Error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  const std::string& why = child.Why();
  EXPECT_EQ(why.find("CreateProcessW failed with error 2 ("), 0u) << why;
  EXPECT_EQ(why.find("no text for it"), std::string::npos) << "the system's text: " << why;
  EXPECT_NE(why.find(") for \"" + test::Narrow(missing) + "\" --an-argument"), std::string::npos)
      << why;
  EXPECT_FALSE(child.Running());
}

constexpr char kStartAndDie[] = "--start-the-program-and-die";

// What this binary does when started with kStartAndDie: it plays a test that dies while the
// program it started still runs. It ends by force, so no destructor runs, with the program's
// process id as its status; 0 when the program did not start.
int StartTheProgramAndDie() {
  Program program;
  if (!program.Started() || program.MainWindow() == nullptr) return 0;
  ::TerminateProcess(::GetCurrentProcess(), program.Id());
  return 0;
}

TEST(ProcessTest, TheProgramEndsWithATestThatDies) {
  // Not in a job of ours: the job that ends the program is the dying test's own.
  test::ChildOptions options;
  options.endsWithUs = false;
  const test::ChildProcess dying(
      test::ThisProgramWith(std::wstring(kStartAndDie, kStartAndDie + sizeof(kStartAndDie) - 1)),
      options);
  ASSERT_TRUE(dying.Started()) << dying.Why();
  const DWORD programId = dying.ExitCode(2 * test::kLongWait);
  ASSERT_NE(programId, 0u) << "the dying test did not get the program's window";
  ASSERT_NE(programId, STILL_ACTIVE) << "the dying test did not end";

  // A process that has ended may not be opened at all any more; one still open must end soon.
  if (HANDLE program = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, programId)) {
    const bool ended = ::WaitForSingleObject(program, test::kLongWait) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended) << "the program outlived the test that started it";
    if (!ended) ::TerminateProcess(program, 1);  // so that later starts are first ones again
    ::CloseHandle(program);
  }
}

// The window's frame along one axis of the work area: [start, end) against [areaStart, areaEnd).
void ExpectInside(const char* axis, LONG start, LONG end, LONG areaStart, LONG areaEnd) {
  SCOPED_TRACE(axis);
  if (end - start <= areaEnd - areaStart) {
    EXPECT_GE(start, areaStart);
    EXPECT_LE(end, areaEnd);
  } else {
    EXPECT_EQ(start, areaStart) << "a frame larger than the work area starts at its edge";
  }
}

// At 200 % on 1920 x 1080 the centred frame starts above the screen. Under Wine on a bare X
// server the work area is the whole screen (there is no taskbar), so at 175 % the frame fits and
// must stay centred; the taskbar's share of the work area is tested with MoveInside's cases.
TEST(ProcessTest, TheWholeFrameStartsInTheWorkArea) {
  struct Case {
    const char* name;
    DWORD dpi;
  };
  for (const Case& c : {Case{"100 %", 96}, Case{"175 %", 168}, Case{"200 %", 192}}) {
    SCOPED_TRACE(c.name);
    test::LogPixelsSetting dpi(c.dpi);
    Program program;
    ASSERT_TRUE(program.Started()) << program.Why();
    HWND window = program.MainWindow();
    ASSERT_NE(window, nullptr);
    RECT client{};
    ::GetClientRect(window, &client);
    ASSERT_EQ(client.right, ::MulDiv(650, static_cast<int>(c.dpi), 96)) << "the DPI took effect";
    RECT frame{};
    ::GetWindowRect(window, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;
    ExpectInside("horizontal", frame.left, frame.right, work.left, work.right);
    ExpectInside("vertical", frame.top, frame.bottom, work.top, work.bottom);

    // Along an axis where the centred frame fits already, the centring stands: 635, 263 at
    // 100 % on 1920 x 1080.
    const LONG centredLeft = ::GetSystemMetrics(SM_CXSCREEN) / 2 - client.right / 2;
    const LONG centredTop = ::GetSystemMetrics(SM_CYSCREEN) / 2 - client.bottom / 2;
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    if (centredLeft >= work.left && centredLeft + width <= work.right) {
      EXPECT_EQ(frame.left, centredLeft);
    }
    if (centredTop >= work.top && centredTop + height <= work.bottom) {
      EXPECT_EQ(frame.top, centredTop);
    }
    if (c.dpi == 96 && ::GetSystemMetrics(SM_CXSCREEN) == 1920 &&
        ::GetSystemMetrics(SM_CYSCREEN) == 1080) {
      EXPECT_EQ(frame.left, 635);
      EXPECT_EQ(frame.top, 263);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == kStartAndDie) return StartTheProgramAndDie();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
