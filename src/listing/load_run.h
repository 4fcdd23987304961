// A Load while it runs: the wait cursor, a window that keeps answering, the progress in Label1 and
// on the task-bar button, and Esc to stop it; all on the GUI thread, between two entries.
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <cstdint>
#include <string>

#include "app/form1.h"
#include "core/scan.h"
#include "ui/handle.h"

class TForm1::LoadRun final : public spisator::core::ScanObserver {
 public:
  // How often the window answers what other programs and the system send it, when the progress
  // first shows and how often it is refreshed, in milliseconds.
  static constexpr ULONGLONG kAnswerEvery = 50;
  static constexpr ULONGLONG kProgressAfter = 500;
  static constexpr ULONGLONG kProgressEvery = 200;

  // Marks the form as loading `path`; with `feedback`, shows the wait cursor until the end. A
  // close asked meanwhile sets `closeAsked`.
  LoadRun(TForm1& form, const std::u16string& path, bool feedback, bool& closeAsked);
  // Puts the cursor back, clears the task-bar progress and ends the form's Load, on every way out.
  ~LoadRun() override;
  LoadRun(const LoadRun&) = delete;
  LoadRun& operator=(const LoadRun&) = delete;

  bool Continue(std::uint64_t entriesRead) override;

  // Ends the scan at the next entry: the session ends, or the window was asked to close.
  void Stop() { stop_ = true; }
  void StopAndCloseAfterwards() {
    stop_ = true;
    closeAsked_ = true;
  }
  // The pointer moved over the window: it keeps the wait cursor while the Load runs. False when
  // the Load shows no wait cursor.
  bool KeepWaitCursor() const;

 private:
  // Takes the keyboard messages waiting for our window (while it is the foreground window) and
  // tells whether one of them pressed Esc; nothing else is dispatched.
  static bool EscapePressed();
  void ShowProgress(std::uint64_t entriesRead);
  void ShowTaskbarProgress();

  TForm1& form_;
  const std::u16string& path_;
  bool feedback_;
  HCURSOR waitCursor_ = nullptr;
  HCURSOR previousCursor_ = nullptr;
  ui::UniqueCom<ITaskbarList3> taskbar_;
  bool taskbarTried_ = false;
  ULONGLONG nextAnswer_ = 0;
  ULONGLONG nextProgress_ = 0;
  bool& closeAsked_;
  bool stop_ = false;
};
