// The program's close question answered by another thread, as a user answers it.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "app_harness.h"

namespace test {

// The program's close question, shown by the system's own message box and answered by another
// thread as a user answers it: it looks at the list and the label while the box is up, then
// presses `button`. The box's modal loop keeps the window's messages going.
class CloseQuestion {
 public:
  struct Seen {
    bool asked = false;
    std::wstring text;
    LRESULT rowsWhenAsked = -1;
    LRESULT rowsLater = -1;
    std::wstring labelLater;
  };

  CloseQuestion(const TForm1& form, int button);
  ~CloseQuestion();
  CloseQuestion(const CloseQuestion&) = delete;
  CloseQuestion& operator=(const CloseQuestion&) = delete;

  // Lets the window handle its messages, the box's time included, until it has been answered.
  Seen Answered();

 private:
  void Answer(HWND list, HWND label, int button);
  static LRESULT RowsOf(HWND list);

  std::function<int(const std::u16string&, const std::u16string&, UINT)> saved_;
  Seen seen_;
  std::atomic<bool> answered_{false};
  std::thread thread_;
};

}  // namespace test
