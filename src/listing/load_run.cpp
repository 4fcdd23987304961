#include "listing/load_run.h"

#include "core/text.h"

TForm1::LoadRun::LoadRun(TForm1& form, const std::u16string& path, bool feedback, bool& closeAsked)
    : form_(form), path_(path), feedback_(feedback), closeAsked_(closeAsked) {
  form_.load_ = this;
  if (!feedback_) return;
  waitCursor_ = ::LoadCursorW(nullptr, IDC_WAIT);
  previousCursor_ = ::SetCursor(waitCursor_);
  const ULONGLONG now = ::GetTickCount64();
  nextAnswer_ = now + kAnswerEvery;
  nextProgress_ = now + kProgressAfter;
}

TForm1::LoadRun::~LoadRun() {
  form_.load_ = nullptr;
  if (taskbar_) taskbar_.get()->SetProgressState(form_.Handle(), TBPF_NOPROGRESS);
  if (feedback_)
    ::SetCursor(previousCursor_ != nullptr ? previousCursor_ : ::LoadCursorW(nullptr, IDC_ARROW));
}

// Runs after every entry, so it stays a clock reading until it is time to look around.
bool TForm1::LoadRun::Continue(std::uint64_t entriesRead) {
  const ULONGLONG now = ::GetTickCount64();
  if (now < nextAnswer_) return !stop_;
  nextAnswer_ = now + kAnswerEvery;
  // Lets the system see the thread alive and dispatches only what other threads send (WM_NULL,
  // WM_GETTEXT, a session-end query); posted messages, input and timers stay queued, so nothing
  // can start a second Load or change the list. A sent message may stop the Load.
  MSG message;
  ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  if (EscapePressed()) stop_ = true;
  if (!stop_ && now >= nextProgress_) {
    nextProgress_ = now + kProgressEvery;
    ShowProgress(entriesRead);
  }
  return !stop_;
}

bool TForm1::LoadRun::KeepWaitCursor() const {
  if (!feedback_) return false;
  ::SetCursor(waitCursor_);
  return true;
}

bool TForm1::LoadRun::EscapePressed() {
  HWND foreground = ::GetForegroundWindow();
  if (foreground == nullptr ||
      ::GetWindowThreadProcessId(foreground, nullptr) != ::GetCurrentThreadId())
    return false;
  // Every key pressed and released since the last look is still in the queue, however quick.
  // The keys are taken out: a key typed during a Load would act on the form after it.
  MSG key;
  while (::PeekMessageW(&key, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    if (key.message == WM_KEYDOWN && key.wParam == VK_ESCAPE) return true;
  }
  return false;
}

void TForm1::LoadRun::ShowProgress(std::uint64_t entriesRead) {
  // One try a Load: where the system has no task-bar object, asking again costs every refresh.
  if (!taskbarTried_) {
    taskbarTried_ = true;
    ShowTaskbarProgress();
  }
  form_.Label1.SetCaption(LoadProgressText(path_, entriesRead));
  // Only the label is painted now; the rest of the window waits for the end of the Load.
  ::UpdateWindow(form_.Label1.Handle());
}

void TForm1::LoadRun::ShowTaskbarProgress() {
  ITaskbarList3* raw = nullptr;
  if (FAILED(
          ::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&raw))))
    return;
  ui::UniqueCom<ITaskbarList3> taskbar(raw);
  if (FAILED(taskbar.get()->HrInit()) ||
      FAILED(taskbar.get()->SetProgressState(form_.Handle(), TBPF_INDETERMINATE)))
    return;
  taskbar_ = std::move(taskbar);
}

namespace {

// Digits of `count` in groups of three parted by no-break spaces, from five digits on, as Polish
// text writes them: 1234, 12 345, 1 234 567.
std::u16string GroupedCount(std::uint64_t count) {
  std::u16string digits;
  spisator::core::AppendDecimal(digits, count);
  if (digits.size() < 5) return digits;
  std::u16string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += u'\u00A0';
    grouped += digits[i];
  }
  return grouped;
}

// "pozycję", "pozycje" or "pozycji", as the count takes it.
std::u16string_view EntriesWord(std::uint64_t count) {
  if (count == 1) return u"pozycję";
  const std::uint64_t tens = count % 100;
  const std::uint64_t ones = count % 10;
  if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) return u"pozycje";
  return u"pozycji";
}

}  // namespace

std::u16string TForm1::LoadProgressText(const std::u16string& path, std::uint64_t entriesRead) {
  std::u16string text = path;
  text += u" — wczytano ";
  text += GroupedCount(entriesRead);
  text += u' ';
  text += EntriesWord(entriesRead);
  text += u'…';
  return text;
}

void TForm1::Dispatch(ui::TMessage& message) {
  if (load_ != nullptr) {
    switch (message.Msg) {
      case WM_CLOSE:
        // Sent while a Load runs (by another program): the Load stops, and the close query,
        // with its box, comes once it has ended.
        load_->StopAndCloseAfterwards();
        return;
      case WM_SETCURSOR:
        // Sent for the window and each of its controls (their default handling asks the
        // parent first) when the pointer moves over them.
        if (load_->KeepWaitCursor()) {
          message.Result = TRUE;
          return;
        }
        break;
      case WM_QUERYENDSESSION:
      case WM_ENDSESSION:
        // The session ends: the Load stops between two entries, and the query is answered as
        // always.
        load_->Stop();
        break;
      default:
        break;
    }
  }
  ui::TForm::Dispatch(message);
}
