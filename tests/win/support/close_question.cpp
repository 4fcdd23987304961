/*
 * Watches and answers the close question on a second thread, which works with window handles only,
 * while the test's thread pumps messages. The constructor clears the message-box override and the
 * destructor restores it. The thread fills seen_ and then raises answered_; Answered joins it
 * before handing seen_ out.
 */
#include "close_question.h"

#include "program.h"

namespace test {

CloseQuestion::CloseQuestion(const TForm1& form, int button)
    : thread_([this, list = form.ListBox1.Handle(), label = form.Label1.Handle(), button] {
        Answer(list, label, button);
      }) {
  saved_ = ui::Application->MessageBoxOverride;
  ui::Application->MessageBoxOverride = nullptr;
}

CloseQuestion::~CloseQuestion() {
  if (thread_.joinable()) thread_.join();
  ui::Application->MessageBoxOverride = saved_;
}

CloseQuestion::Seen CloseQuestion::Answered() {
  PumpUntil([this] { return answered_.load(); }, 30000);
  if (thread_.joinable()) thread_.join();
  return seen_;
}

void CloseQuestion::Answer(HWND list, HWND label, int button) {
  const DWORD self = ::GetCurrentProcessId();
  HWND box = WaitFor(
      [self] { return TopWindowOf(self, L"#32770", L"Potwierdź zamknięcie programu"); }, 20000);
  if (box != nullptr) {
    seen_.asked = true;
    ::EnumChildWindows(
        box,
        [](HWND child, LPARAM data) -> BOOL {
          // A Static without text, such as an icon, is passed over; of several with text, the last
          // one is kept.
          if (ClassOf(child) == L"Static" && !TextOf(child).empty())
            *reinterpret_cast<std::wstring*>(data) = TextOf(child);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen_.text));
    seen_.rowsWhenAsked = RowsOf(list);
    // Rows go on coming while the box is up; a Load held by the box would add none.
    WaitFor([&] { return RowsOf(list) > seen_.rowsWhenAsked; }, 10000);
    seen_.rowsLater = RowsOf(list);
    seen_.labelLater = TextOf(label);
    ::PostMessageW(::GetDlgItem(box, button), BM_CLICK, 0, 0);
    WaitFor([box] { return !::IsWindow(box); }, 10000);
  }
  // Set last, so seen_ is complete once this reads true. It is set without a box too: after 20 s
  // asked stays false and the row counts stay -1.
  answered_ = true;
}

LRESULT CloseQuestion::RowsOf(HWND list) {
  DWORD_PTR rows = 0;
  // A list that gives no answer within 2 s counts as -1, which no real count equals.
  if (!::SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_NORMAL, 2000, &rows)) return -1;
  return static_cast<LRESULT>(rows);
}

}  // namespace test
