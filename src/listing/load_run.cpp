#include "listing/load_run.h"

#include <algorithm>
#include <chrono>

#include "core/progress_text.h"
#include "core/scope_exit.h"
#include "listing/load.h"

namespace {

// Appends each row to the list and its label to SizeLabels in the same step: if the label
// cannot be stored, the row goes again, so row i and label i always belong together.
class ListAndLabels final : public core::RowSink {
 public:
  static constexpr int kFourfoldUpTo = 1 << 20;

  ListAndLabels(ui::TListBox& list, ui::TStringList& labels, int& reserved)
      : list_(list), labels_(labels), reserved_(reserved), rows_(list.Items.Count()) {}
  void AddRow(std::u16string_view line, std::u16string_view sizeLabel) override {
    // The list box grows its storage by a few rows at a time, so room is made ahead. Each step
    // copies what the list holds (its cost grows with the rows listed: BENCHMARKS.md), so the
    // room grows fourfold while that is cheap, from 262,144 rows to a million in one step.
    if (rows_ >= reserved_) {
      const int more = rows_ < 1024 ? 1024 : rows_ < kFourfoldUpTo ? 3 * rows_ : rows_;
      list_.Reserve(more, static_cast<std::size_t>(more) * 64);
      reserved_ = rows_ + more;
    }
    list_.Items.Add(line);
    try {
      labels_.Add(sizeLabel);
    } catch (...) {
      ::SendMessageW(list_.Handle(), LB_DELETESTRING, static_cast<WPARAM>(rows_), 0);
      throw;
    }
    ++rows_;
  }

 private:
  ui::TListBox& list_;
  ui::TStringList& labels_;
  int& reserved_;
  int rows_;
};

}  // namespace

TForm1::LoadRun::LoadRun(TForm1& form, std::u16string path, bool feedback,
                         std::unique_ptr<core::LoadPipeline> pipeline,
                         std::shared_ptr<const FolderCheck> check)
    : form_(form),
      path_(std::move(path)),
      feedback_(feedback),
      pipeline_(std::move(pipeline)),
      check_(std::move(check)) {
  DisableButtons();
  if (check_ == nullptr) BeginListing();
  // The first look: the emptying's first slice at once; otherwise later, in case the pipeline's
  // word (or the check's) is refused.
  ::SetTimer(form_.Handle(), kTakeTimer, emptying_ ? 0 : kLookAnywayAfter, nullptr);
  if (!feedback_) return;
  cursor_ = ::LoadCursorW(nullptr, IDC_APPSTARTING);
  ::SetTimer(form_.Handle(), kProgressTimer, kProgressAfter, nullptr);
}

TForm1::LoadRun::~LoadRun() {
  // Emptying a long list at once keeps the window from answering (BENCHMARKS.md); a window that
  // is ending does not wait for it.
  if (emptying_) form_.ListBox1.EndUpdate();
  ::KillTimer(form_.Handle(), kTakeTimer);
  ::KillTimer(form_.Handle(), kProgressTimer);
  // A thread still inside a call (a share that does not answer) is left to end by itself.
  pipeline_.reset();
  if (taskbar_) taskbar_.get()->SetProgressState(form_.Handle(), TBPF_NOPROGRESS);
  EnableButtons();
}

bool TForm1::LoadRun::HandleMessage(ui::TMessage& message) {
  switch (message.Msg) {
    case kRowsReady:
      OnRowsReady();
      return true;
    case WM_TIMER:
      if (message.WParam == kTakeTimer) {
        OnRowsReady();
        return true;
      }
      if (message.WParam != kProgressTimer) return false;
      ::SetTimer(form_.Handle(), kProgressTimer, kProgressEvery, nullptr);
      ShowProgress();
      return true;
    case WM_SETCURSOR:
      // Sent for the window and each of its controls (their default handling asks the parent
      // first) when the pointer moves over them.
      if (LOWORD(message.LParam) != HTCLIENT || !KeepCursor()) return false;
      message.Result = TRUE;
      return true;
    default:
      return false;
  }
}

// The form owns the Load and ends it; after EndLoad or StopLoad this object may be gone.
void TForm1::LoadRun::OnRowsReady() {
  bool ended = false;
  try {
    ended = TakeRows();
  } catch (...) {
    // What stopped the Load (no memory for more rows) is shown; the rows so far stay.
    form_.StopLoad();
    throw;
  }
  if (ended) form_.EndLoad();
}

// A long list takes seconds to empty: it goes a slice at a time, unpainted, while the window
// answers and the folder is already being read.
void TForm1::LoadRun::BeginListing() {
  listing_ = true;
  form_.SizeLabels->Clear();
  if (form_.ListBox1.Items.Count() == 0) return;
  emptying_ = true;
  form_.ListBox1.BeginUpdate();
}

bool TForm1::LoadRun::EmptyList() {
  ui::TListBox& list = form_.ListBox1;
  const auto until = std::chrono::steady_clock::now() + kTakeFor;
  while (list.Items.Count() > 0 && std::chrono::steady_clock::now() < until)
    list.RemoveLastRows(1024);
  if (list.Items.Count() > 0) return false;
  emptying_ = false;
  list.EndUpdate();
  return true;
}

bool TForm1::LoadRun::TakeRows() {
  ::KillTimer(form_.Handle(), kTakeTimer);
  if (!listing_) {
    // A dropped path: the check posts when it knows; a stop before it knew ends the Load.
    const FolderCheck::Answer answer = check_->Get();
    if (answer == FolderCheck::Answer::kPending) {
      if (pipeline_->Ended()) return true;
      ::SetTimer(form_.Handle(), kTakeTimer, kLookAnywayAfter, nullptr);
      return false;
    }
    if (answer == FolderCheck::Answer::kNoFolder) return true;
    BeginListing();
  }
  if (emptying_ && !EmptyList()) {
    // The next slice follows at once when nothing waits; input, painting and timers come first,
    // and the timer stands in for a post that was refused.
    if (HIWORD(::GetQueueStatus(QS_INPUT | QS_PAINT | QS_TIMER)) != 0 ||
        !form_.PostLoadMessage(form_.Handle(), kRowsReady, 0, 0))
      ::SetTimer(form_.Handle(), kTakeTimer, 0, nullptr);
    return false;
  }
  ListAndLabels sink(form_.ListBox1, *form_.SizeLabels, reserved_);
  const int before = form_.ListBox1.Items.Count();
  std::size_t slice = 0;
  {
    // The rows of a slice are added with the list's painting off, then only the rows that came
    // into view are painted: the rest of the list does not change.
    ui::TListBox& list = form_.ListBox1;
    list.BeginUpdate();
    const core::ScopeExit endAppend([&list, before] { list.EndAppend(before); });
    const auto until = std::chrono::steady_clock::now() + kTakeFor;
    do {
      slice = pipeline_->TakeRows(sink, kTakeAtOnce);
    } while (slice == kTakeAtOnce && std::chrono::steady_clock::now() < until);
  }
  if (pipeline_->Ended()) return true;
  if (slice == kTakeAtOnce && HIWORD(::GetQueueStatus(QS_INPUT | QS_PAINT | QS_TIMER)) == 0) {
    // More rows are ready: the next slice follows at once. Input, painting and timers, which a
    // posted message would keep waiting, come first otherwise; then the take timer.
    if (form_.PostLoadMessage(form_.Handle(), kRowsReady, 0, 0)) return false;
  }
  // Rows come a few at a time: the next look gathers what came meanwhile, since every slice
  // costs the window calls of its own. After a take that found none, the pipeline tells the
  // window when the next row is ready; its post fails when the queue is full, so the timer looks
  // anyway, later.
  ::SetTimer(form_.Handle(), kTakeTimer, slice > 0 ? kTakeAgainAfter : kLookAnywayAfter, nullptr);
  return false;
}

bool TForm1::LoadRun::KeepCursor() const {
  if (!feedback_) return false;
  ::SetCursor(cursor_);
  return true;
}

void TForm1::LoadRun::OnTaskbarButtonCreated() {
  taskbar_.reset();
  taskbarTried_ = false;
}

void TForm1::LoadRun::ShowProgress() {
  if (!listing_) return;  // the label stays as it is until a dropped path proves a folder
  // One try a Load, once the button exists: where the system has no task-bar object, asking again
  // costs every refresh.
  if (!taskbarTried_ && form_.taskbarButtonReady_) {
    taskbarTried_ = true;
    ShowTaskbarProgress();
  }
  form_.Label1.SetCaption(core::LoadProgressText(path_, pipeline_->EntriesRead()));
}

void TForm1::LoadRun::ShowTaskbarProgress() {
  ui::UniqueCom<ITaskbarList3> taskbar(form_.TaskbarList ? form_.TaskbarList() : nullptr);
  if (!taskbar) return;
  if (FAILED(taskbar.get()->HrInit()) ||
      FAILED(taskbar.get()->SetProgressState(form_.Handle(), TBPF_INDETERMINATE)))
    return;
  taskbar_ = std::move(taskbar);
}

// The buttons would start a second Load or copy a list that is not complete yet. The focus
// leaves a button before it is disabled (a disabled control takes no keys) and comes back to it
// at the end if the user has not moved it meanwhile.
void TForm1::LoadRun::DisableButtons() {
  const HWND focus = ::GetFocus();
  for (ui::TButton* button : {&form_.Button1, &form_.Button2, &form_.Button3}) {
    if (button->Handle() == focus) {
      movedFocusFrom_ = focus;
      ::SendMessageW(form_.Handle(), WM_NEXTDLGCTL,
                     reinterpret_cast<WPARAM>(form_.ListBox1.Handle()), TRUE);
    }
  }
  for (ui::TButton* button : {&form_.Button1, &form_.Button2, &form_.Button3})
    button->SetEnabled(false);
}

void TForm1::LoadRun::EnableButtons() {
  for (ui::TButton* button : {&form_.Button1, &form_.Button2, &form_.Button3})
    button->SetEnabled(true);
  if (movedFocusFrom_ != nullptr && ::GetFocus() == form_.ListBox1.Handle())
    ::SendMessageW(form_.Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(movedFocusFrom_), TRUE);
}

// The form's side of a running Load: Esc, the stop, the end, and the cursor asked for again.

// Esc stops a running Load wherever the focus is in the window; it reaches no control then.
bool TForm1::PreTranslateMessage(const MSG& message) {
  if (load_ == nullptr || message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE)
    return false;
  StopLoad();
  return true;
}

void TForm1::StopLoad() {
  if (load_ == nullptr) return;
  load_->Stop();
  // The previous listing's rows go on going a slice at a time, with the window answering in
  // between; the Load ends when the last of them has gone.
  if (load_->Emptying()) return;
  EndLoad();
}

void TForm1::EndLoad() {
  if (!load_->Listing()) {
    // A dropped file or a path that is not there, or a stop before the reader knew: the window
    // is as it was.
    load_.reset();
    RefreshCursor();
    return;
  }
  const core::ScanOutcome outcome = load_->Outcome();
  const std::u16string path = load_->Path();
  load_.reset();
  RefreshCursor();
  Label1.SetCaption(path);
  Label1.Hint = Label1.Caption();
  // Only a complete listing beeps; a folder that could not be read to its end says why, and a
  // Load stopped with Esc ends quietly. The rows read until then stay in both cases.
  if (outcome.end == core::ScanEnd::kComplete) {
    Beep(MB_ICONINFORMATION);
  } else if (outcome.end == core::ScanEnd::kFailed) {
    Owner()->MessageBox(FolderReadErrorText(path, outcome.errorCode), Caption(),
                        MB_OK | MB_ICONERROR);
  }
}

void TForm1::RefreshCursor() {
  POINT at{};
  if (!::GetCursorPos(&at)) return;
  HWND under = ::WindowFromPoint(at);
  if (under != Handle() && !::IsChild(Handle(), under)) return;
  const LRESULT hit = ::SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
  ::SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                 MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}
