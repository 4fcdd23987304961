#include "ui/hint_controller.h"

#include "ui/controls.h"
#include "ui/window.h"

namespace ui {

THintWindowClass HintWindowClass = HintWindowClassOf<THintWindow>();

namespace {

constexpr UINT_PTR kShowTimer = 0x5350;
constexpr UINT_PTR kHideTimer = 0x5351;

}  // namespace

void HintController::StartTimer(UINT_PTR id, UINT ms) {
  if (owner_ != nullptr) ::SetTimer(owner_, id, ms, nullptr);
}

void HintController::StopTimer(UINT_PTR id) {
  if (owner_ != nullptr) ::KillTimer(owner_, id);
}

void HintController::Hide() {
  StopTimer(kShowTimer);
  StopTimer(kHideTimer);
  if (shown_ && window_) window_->ReleaseHandle();
  shown_ = false;
}

void HintController::Reset() {
  Hide();
  control_ = nullptr;
  done_ = false;
  window_.reset();
}

void HintController::MouseOver(HWND window) {
  TWinControl* control = TWinControl::FromHandle(window);
  if (control == control_) return;
  Hide();
  control_ = control;
  done_ = false;
  if (control_ == nullptr) return;
  // Hear when the mouse leaves the control, also when it leaves the program's windows.
  TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
  ::TrackMouseEvent(&track);
  if (control_->ShowHint && !control_->Hint.empty()) StartTimer(kShowTimer, kHintPause);
}

// Hints show only while the user works with us: a window of this process in the foreground,
// and the main window not disabled by a modal box or dialog.
bool HintController::MayShow() const {
  DWORD process = 0;
  if (HWND foreground = ::GetForegroundWindow()) ::GetWindowThreadProcessId(foreground, &process);
  return process == ::GetCurrentProcessId() && (owner_ == nullptr || ::IsWindowEnabled(owner_));
}

void HintController::ShowHintFor(TWinControl& control, POINT cursor) {
  StopTimer(kShowTimer);
  control_ = &control;
  if (!control.ShowHint || control.Hint.empty() || !MayShow()) return;
  // The window is made of the class in force, and made anew when that class has changed.
  if (!window_ || !(class_ == HintWindowClass)) {
    window_.reset();
    class_ = HintWindowClass;
    window_ = class_.Create();
  }
  MONITORINFO monitor{sizeof(monitor), {}, {}, 0};
  ::GetMonitorInfoW(::MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &monitor);
  const int monitorWidth = monitor.rcMonitor.right - monitor.rcMonitor.left;
  TRect rect = window_->CalcHintRect(monitorWidth, control.Hint, nullptr);
  // Just below the cursor's hot spot, where the arrow's tail ends: the cursor's size at the DPI
  // of the control under it, which differs from the system's on a monitor of another DPI.
  const int below = SystemMetric(SM_CYCURSOR, control.Dpi()) * 3 / 4;
  rect = TRect{rect.Left + cursor.x, rect.Top + cursor.y + below, rect.Right + cursor.x,
               rect.Bottom + cursor.y + below};
  window_->UpdateColours();
  window_->ActivateHint(rect, control.Hint);
  shown_ = true;
  done_ = true;
  StartTimer(kHideTimer, kHintHidePause);
}

void HintController::Filter(const MSG& msg) {
  switch (msg.message) {
    case WM_MOUSEMOVE:
      MouseOver(msg.hwnd);
      break;
    case WM_MOUSELEAVE:
      if (control_ != nullptr && msg.hwnd == control_->Handle()) {
        Hide();
        control_ = nullptr;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      Hide();
      done_ = true;
      break;
    case WM_TIMER:
      if (msg.hwnd != owner_ || owner_ == nullptr) break;
      if (msg.wParam == kShowTimer) {
        StopTimer(kShowTimer);
        if (control_ != nullptr && !done_) {
          POINT cursor{};
          ::GetCursorPos(&cursor);
          ShowHintFor(*control_, cursor);
        }
      } else if (msg.wParam == kHideTimer) {
        Hide();
      }
      break;
    default:
      break;
  }
}

}  // namespace ui
