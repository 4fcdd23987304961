// End to end: the real spisator.exe started as a user starts it and driven from outside, through
// nothing but the standard Win32 calls a user's tools would make (window texts and classes,
// button clicks, the folder dialog's tree, the clipboard, the mouse and the screen).
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/session.h"

namespace e2e {
namespace {

constexpr wchar_t kMainCaption[] = L"Spisator ....";
constexpr COLORREF kHintBackground = RGB(255, 255, 225);

// The first case, so the program is fresh: the states its controls start with, read from
// outside before anything has written them.
TEST_F(EndToEndTest, AFreshStartShowsTheTablesStatesAndTexts) {
  ASSERT_NE(RunningProgram(), nullptr) << "start: spisator.exe did not show its main window";
  const struct {
    const wchar_t* caption;
    LRESULT state;
  } boxes[] = {
      {L"Pokaż foldery, inaczej pliki", BST_CHECKED},
      {L"Pokaż katalogi systemowe", BST_UNCHECKED},
      {L"Numeruj od początku", BST_UNCHECKED},
      {L"Wstaw nazwę i zakończ tagiem < \\ a >", BST_UNCHECKED},
      {L".... i pomniejsz o rozszerzenie pliku", BST_CHECKED},
      {L"Wyłączając rozszerzenie", BST_UNCHECKED},
  };
  for (const auto& box : boxes) {
    SCOPED_TRACE(Narrow(box.caption));
    HWND control = ChildOf(main_, L"Button", box.caption);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(::SendMessageW(control, BM_GETCHECK, 0, 0), box.state);
  }
  HWND combo = ::FindWindowExW(main_, nullptr, L"ComboBox", nullptr);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(TextOf(combo), L"Nie wyróżniaj plików");
  EXPECT_EQ(TextOf(controls_.label), L"Katalog");
  EXPECT_EQ(::SendMessageW(controls_.list, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(::SendMessageW(controls_.list, LB_GETITEMHEIGHT, 0, 0), 30);
  EXPECT_EQ(TextOf(controls_.prefix), L"");
  EXPECT_EQ(TextOf(controls_.suffix), L"");
  EXPECT_EQ(TextOf(controls_.memo), L"");
}

TEST_F(EndToEndTest, ASecondStartEndsAtOnceAndLeavesTheFirstAlone) {
  Program* first = RunningProgram();
  ASSERT_NE(first, nullptr) << "start: spisator.exe did not show its main window within 15 s";
  ASSERT_TRUE(first->Running()) << "start: the first instance ended (another one was running?)";
  RECT before{};
  ::GetWindowRect(main_, &before);

  {
    Program second;
    ASSERT_TRUE(second.Started()) << "second start: " << second.Why();
    EXPECT_EQ(second.ExitCode(kLongWait), 0u)
        << "second start: it did not end with status 0 within 15 s";
  }
  EXPECT_TRUE(first->Running()) << "second start: the first instance ended";
  ASSERT_TRUE(::IsWindow(main_)) << "second start: the first window is gone";
  EXPECT_TRUE(::IsWindowVisible(main_));
  EXPECT_EQ(TextOf(main_), kMainCaption);
  RECT after{};
  ::GetWindowRect(main_, &after);
  EXPECT_TRUE(::EqualRect(&before, &after)) << "second start: the first window moved";
}

TEST_F(EndToEndTest, LoadListsTheNumberedTxtFilesOfTheChosenFolder) {
  LoadFixture();
  if (HasFatalFailure()) return;
  const std::vector<std::wstring>& rows = loadedRows_;

  // Exactly the .txt files, each numbered by its row and wrapped in prefix and suffix, in the
  // order the file system gives them; no .pdf, no folder.
  const std::vector<std::wstring> names = Fixture().FilesEndingIn(L".txt");
  ASSERT_EQ(names.size(), 2u) << "fixture: not two .txt files";
  ASSERT_EQ(rows.size(), 2u) << "list: " << rows.size() << " rows instead of the two .txt files";
  std::vector<std::wstring> listed;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::wstring number = std::to_wstring(i + 1);
    ASSERT_EQ(rows[i].substr(0, number.size()), number)
        << "list: row " << i << " '" << Narrow(rows[i]) << "' does not start with its number";
    const std::wstring rest = rows[i].substr(number.size());
    ASSERT_TRUE(rest.starts_with(L"<li>") && rest.ends_with(L"</li>"))
        << "list: row '" << Narrow(rows[i]) << "' is not number + <li>name</li>";
    listed.push_back(rest.substr(4, rest.size() - 9));
  }
  std::vector<std::wstring> sortedListed = listed;
  std::sort(sortedListed.begin(), sortedListed.end());
  EXPECT_EQ(sortedListed, (std::vector<std::wstring>{L"alfa.txt", L"gamma.txt"}))
      << "list: not exactly alfa.txt and gamma.txt";
  EXPECT_EQ(listed, names) << "list: not in the order of the file system";
}

TEST_F(EndToEndTest, CopyButtonsPutTheRowsOnTheClipboard) {
  const std::vector<std::wstring> rows = LoadedRows();
  if (HasFatalFailure()) return;
  ASSERT_EQ(rows.size(), 2u) << "export: the load gave no usable rows";
  const Controls& c = controls_;
  ASSERT_NE(c.copyLines, nullptr) << "controls: no button 'Do schowka'";
  ASSERT_NE(c.copyLine, nullptr) << "controls: no button 'Jako linię'";

  // As lines: every row followed by CR LF.
  ASSERT_TRUE(PutOnClipboard(L"e2e sentinel")) << "clipboard: could not be prepared";
  ::SendMessageW(c.copyLines, BM_CLICK, 0, 0);
  EXPECT_EQ(TextOnClipboard(), rows[0] + L"\r\n" + rows[1] + L"\r\n")
      << "'Do schowka': the clipboard does not hold the rows as lines";

  // As one line, joined by what the prefix edit holds now; the rows keep the prefix they were
  // listed with.
  ASSERT_TRUE(PutOnClipboard(L"e2e sentinel")) << "clipboard: could not be prepared";
  ::SendMessageW(c.prefix, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L", "));
  ::SendMessageW(c.copyLine, BM_CLICK, 0, 0);
  EXPECT_EQ(TextOnClipboard(), rows[0] + L", " + rows[1])
      << "'Jako linię': the clipboard does not hold the rows joined by ', '";
  EXPECT_EQ(ListRows(), rows) << "'Jako linię': the list changed";
}

TEST_F(EndToEndTest, HoverOverThePrefixEditShowsTheProgramsHint) {
  ASSERT_NE(RunningProgram(), nullptr) << "start: spisator.exe did not show its main window";
  HWND prefix = controls_.prefix;
  ASSERT_NE(prefix, nullptr) << "controls: no prefix edit";
  // The system's hint colour is R 255, G 255, B 225 too: another one for this case, so the
  // colour seen is the program's own and not the system's. Put back afterwards.
  const int element = COLOR_INFOBK;
  const COLORREF systemHint = ::GetSysColor(COLOR_INFOBK);
  const COLORREF otherHint = RGB(90, 40, 140);
  ASSERT_TRUE(::SetSysColors(1, &element, &otherHint)) << "colours: SetSysColors failed";
  struct ColourBack {
    COLORREF colour;
    ~ColourBack() {
      const int infoBk = COLOR_INFOBK;
      ::SetSysColors(1, &infoBk, &colour);
    }
  } colourBack{systemHint};

  // Onto the edit's centre: placed a little beside it, then moved there as a mouse moves.
  RECT edit{};
  ::GetWindowRect(prefix, &edit);
  const POINT centre{(edit.left + edit.right) / 2, (edit.top + edit.bottom) / 2};
  ASSERT_EQ(::WindowFromPoint(centre), prefix) << "hover: the prefix edit is covered";
  ::SetCursorPos(centre.x - 20, centre.y);
  ::Sleep(100);
  ::SetCursorPos(centre.x, centre.y);
  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dx = ::MulDiv(centre.x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
  move.mi.dy = ::MulDiv(centre.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
  move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  ASSERT_EQ(::SendInput(1, &move, sizeof(move)), 1u) << "hover: SendInput failed";
  struct CursorBack {
    ~CursorBack() { ::SetCursorPos(0, 0); }
  } cursorBack;

  HWND hint = program_->TopWindow(L"SpisatorHint", L"Wstaw przed", 3000);
  ASSERT_NE(hint, nullptr) << "hover: no visible 'SpisatorHint' window 'Wstaw przed' within 3 s";

  const int dpi = static_cast<int>(::GetDpiForSystem());
  const SIZE expected{::MulDiv(120, dpi, 96), ::MulDiv(30, dpi, 96)};
  // The hint takes its own size when it paints; give it that moment.
  RECT frame{};
  WaitFor(
      [&] {
        ::GetWindowRect(hint, &frame);
        return frame.right - frame.left == expected.cx && frame.bottom - frame.top == expected.cy;
      },
      1000);
  EXPECT_EQ(frame.right - frame.left, expected.cx) << "hint: width";
  EXPECT_EQ(frame.bottom - frame.top, expected.cy) << "hint: height";

  // Its background, read off the screen below its text.
  POINT probe{3, 25};
  ::ClientToScreen(hint, &probe);
  COLORREF pixel = CLR_INVALID;
  WaitFor(
      [&] {
        HDC dc = ::GetDC(nullptr);
        pixel = ::GetPixel(dc, probe.x, probe.y);
        ::ReleaseDC(nullptr, dc);
        return pixel == kHintBackground;
      },
      1000);
  EXPECT_EQ(pixel, kHintBackground)
      << "hint: background at client (3,25) is RGB(" << int{GetRValue(pixel)} << ","
      << int{GetGValue(pixel)} << "," << int{GetBValue(pixel)} << ")";
  EXPECT_EQ(ProcessOf(hint), program_->Id());
}

TEST_F(EndToEndTest, CloseAsksAndEndsOnlyOnYesThenTheProgramStartsAgain) {
  Program* program = RunningProgram();
  ASSERT_NE(program, nullptr) << "start: spisator.exe did not show its main window";
  std::string problem;

  ASSERT_TRUE(AnswerCloseQuestion(*program, main_, IDNO, problem)) << "close, No: " << problem;
  EXPECT_EQ(program->ExitCode(1000), STILL_ACTIVE) << "close, No: the program ended";
  EXPECT_TRUE(::IsWindow(main_) && ::IsWindowVisible(main_)) << "close, No: the window went";

  ASSERT_TRUE(AnswerCloseQuestion(*program, main_, IDYES, problem)) << "close, Yes: " << problem;
  EXPECT_EQ(program->ExitCode(kLongWait), 0u) << "close, Yes: no exit with status 0 within 15 s";

  // With the first instance gone, a new start is a first one again.
  Program again;
  ASSERT_TRUE(again.Started()) << "restart: " << again.Why();
  HWND window = again.MainWindow();
  ASSERT_NE(window, nullptr) << "restart: no main window within 15 s";
  EXPECT_EQ(again.ExitCode(500), STILL_ACTIVE) << "restart: the program ended by itself";
  ASSERT_TRUE(AnswerCloseQuestion(again, window, IDYES, problem)) << "restart, close: " << problem;
  EXPECT_EQ(again.ExitCode(kLongWait), 0u) << "restart, close: no exit with status 0";
}

}  // namespace
}  // namespace e2e
