/*
 * Holds the static state that the end-to-end cases share, and answers the confirmation box that
 * closing the main window brings up.
 */
#include "support/session.h"

namespace e2e {

std::unique_ptr<FixtureFolder> EndToEndTest::fixture_;
std::unique_ptr<Program> EndToEndTest::program_;
HWND EndToEndTest::main_ = nullptr;
Controls EndToEndTest::controls_;
std::vector<std::wstring> EndToEndTest::loadedRows_;
bool EndToEndTest::loadTried_ = false;

// WM_CLOSE is posted because a sent one would not return while the box is open. On failure
// `problem` says which step went wrong.
bool AnswerCloseQuestion(const Program& program, HWND main, int button, std::string& problem) {
  ::PostMessageW(main, WM_CLOSE, 0, 0);
  HWND box = program.TopWindow(L"#32770", kCloseCaption);
  if (box == nullptr) {
    problem = "no box '" + Narrow(kCloseCaption) + "' within 15 s";
    return false;
  }
  if (ChildOf(box, L"Static", kCloseQuestion) == nullptr) {
    problem = "the box does not ask '" + Narrow(kCloseQuestion) + "'";
    return false;
  }
  HWND answer = ::GetDlgItem(box, button);
  // Looks for the opposite button too: for IDYES it also needs IDNO.
  if (answer == nullptr || ::GetDlgItem(box, button == IDYES ? IDNO : IDYES) == nullptr) {
    problem = "the box has not both Yes and No";
    return false;
  }
  ::PostMessageW(answer, BM_CLICK, 0, 0);
  if (!WaitFor([box] { return !::IsWindow(box); })) {
    problem = "the box stayed open 15 s after the answer";
    return false;
  }
  // True means the box has gone, not that the program has ended.
  return true;
}

}  // namespace e2e
