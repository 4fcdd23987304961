// A Load while it runs: the folder is read on the pipeline's threads while the window stays in
// use. The window's thread takes the rows as they come, shows the "working in background"
// cursor, the progress in Label1 and on the task-bar button, and keeps the three buttons
// disabled until the end. The form hands it its messages (HandleMessage) and ends it (EndLoad,
// defined beside it in load_run.cpp).
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/form1.h"
#include "core/load_pipeline.h"
#include "listing/folder_check.h"
#include "ui/handle.h"

class TForm1::LoadRun final {
 public:
  // Posted by the pipeline's threads when rows are ready or the reading has ended.
  static constexpr UINT kRowsReady = WM_APP + 0x31;
  // Rows are taken for at most this long at a time, so the window answers in between: short,
  // since while the Load keeps the processors busy a slice lasts several times its processor
  // time. When input or painting waits, or the rows come a few at a time, the next look is
  // kTakeAgainAfter later, so a batch is many rows, not one. (The tick count moves in steps of up
  // to 16 ms on Windows; the slice is timed by the performance counter.)
  static constexpr std::chrono::milliseconds kTakeFor{6};
  static constexpr std::size_t kTakeAtOnce = 256;
  static constexpr UINT kTakeAgainAfter = 25;
  // The look made without a word from the pipeline, whose post may have been lost.
  static constexpr UINT kLookAnywayAfter = 250;
  // When the progress first shows and how often it is refreshed, in milliseconds.
  static constexpr UINT kProgressAfter = 500;
  static constexpr UINT kProgressEvery = 200;

  // Starts reading `path` (the scan's options already taken) and puts the window in its Load
  // state; with `feedback`, the cursor and the progress too. With a `check`, the list, SizeLabels
  // and the label stay as they are until the reader has found that the path is a folder.
  LoadRun(TForm1& form, std::u16string path, bool feedback,
          std::unique_ptr<core::LoadPipeline> pipeline, std::shared_ptr<const FolderCheck> check);
  // Stops what still runs, without waiting for it, and gives the window back its usual state. Rows
  // of the previous listing still in the list stay: only a window that is ending (closed, or the
  // session over) ends a Load before they are gone, and they go with the list.
  ~LoadRun();
  LoadRun(const LoadRun&) = delete;
  LoadRun& operator=(const LoadRun&) = delete;

  // The Load's own messages to the form's window: its word that rows are ready, its two timers,
  // and the cursor asked for while the pointer is over the window. True when it was one of them.
  // Rows taken may end the Load: the form then destroys it, and nothing of it is used after.
  bool HandleMessage(ui::TMessage& message);
  const std::u16string& Path() const { return path_; }
  // Stops the reading: the rows already in the list stay.
  void Stop() { pipeline_->Stop(); }
  // The previous listing's rows are still being removed; a stopped Load ends once they are gone.
  bool Emptying() const { return emptying_; }
  // The Load has begun to change the listing: false while a dropped path is being checked, and
  // after the check found no folder.
  bool Listing() const { return listing_; }
  // Waits at most `timeout` for the Load's threads to end; true when they have.
  bool WaitForThreads(std::chrono::milliseconds timeout) {
    return pipeline_->WaitForThreads(timeout);
  }
  core::ScanOutcome Outcome() const { return pipeline_->Outcome(); }
  // The window's task-bar button was made (again, after Explorer restarted): the progress is
  // shown on it at the next refresh, through a new task-bar object.
  void OnTaskbarButtonCreated();

 private:
  // Timers of a running Load: another look for rows while they keep coming, and the progress.
  static constexpr UINT_PTR kTakeTimer = 0x5107;
  static constexpr UINT_PTR kProgressTimer = 0x5108;
  // Rows are ready, or the Load has ended: takes them, and has the form end the Load when it is
  // over or when taking them raised.
  void OnRowsReady();
  // Empties the list a slice at a time, then adds the rows that are ready, each with its label,
  // for a slice of time; true once the Load has ended.
  bool TakeRows();
  // The pointer moved over the window: the "working in background" cursor while the Load runs.
  // False when the Load shows no cursor of its own.
  bool KeepCursor() const;
  // Empties SizeLabels, and begins to empty the list.
  void BeginListing();
  // Removes the previous listing's rows for a slice of time; true once the list is empty.
  bool EmptyList();
  void ShowProgress();
  void ShowTaskbarProgress();
  void DisableButtons();
  void EnableButtons();

  TForm1& form_;
  const std::u16string path_;
  const bool feedback_;
  std::unique_ptr<core::LoadPipeline> pipeline_;
  const std::shared_ptr<const FolderCheck> check_;
  HCURSOR cursor_ = nullptr;
  ui::UniqueCom<ITaskbarList3> taskbar_;
  bool taskbarTried_ = false;
  HWND movedFocusFrom_ = nullptr;  // a button that had the focus when the Load began
  int reserved_ = 0;               // rows the list has room for
  bool emptying_ = false;          // the previous listing's rows are still being removed
  bool listing_ = false;           // SizeLabels and the list are the Load's
};
