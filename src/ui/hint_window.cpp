#include "ui/hint_window.h"

#include <algorithm>

#include "ui/controls.h"
#include "ui/handle.h"
#include "ui/text_convert.h"

namespace ui {

THintWindowClass HintWindowClass = HintWindowClassOf<THintWindow>();

namespace {

constexpr wchar_t kHintClass[] = L"SpisatorHint";
constexpr UINT_PTR kShowTimer = 0x5350;
constexpr UINT_PTR kHideTimer = 0x5351;

// The font a plain hint is measured and drawn in.
HFONT HintFont() { return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)); }

}  // namespace

// --- window ------------------------------------------------------------------------------------

THintWindow::THintWindow() {
  CreateHandle(kHintClass, CS_SAVEBITS, WS_POPUP | WS_BORDER,
               WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"", RECT{0, 0, 0, 0}, nullptr);
}

THintWindow::~THintWindow() = default;

void THintWindow::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

std::u16string THintWindow::Caption() const { return WindowText(Handle()); }

TRect THintWindow::CalcHintRect(int maxWidth, const std::u16string& hint, void*) {
  WindowDc screen(nullptr);
  SelectedObject select(screen.get(), HintFont());
  RECT r{0, 0, maxWidth, 0};
  ::DrawTextW(screen.get(), Wide(hint), static_cast<int>(hint.size()), &r,
              DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  return TRect{0, 0, r.right + 6, r.bottom + 2};
}

void THintWindow::ActivateHint(const TRect& rect, const std::u16string& hint) {
  ::SetWindowTextW(Handle(), Wide(hint));
  RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom + Scale(4, WindowDpi(Handle()))};
  // Keep the whole window on the monitor it would appear on.
  MONITORINFO monitor{sizeof(monitor), {}, {}, 0};
  if (::GetMonitorInfoW(::MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& area = monitor.rcMonitor;
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    r.left = std::max(area.left, std::min(r.left, area.right - width));
    r.top = std::max(area.top, std::min(r.top, area.bottom - height));
    r.right = r.left + width;
    r.bottom = r.top + height;
  }
  ::SetWindowPos(Handle(), HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

void THintWindow::PaintNonClient(HDC dc) {
  RECT r{};
  ::GetWindowRect(Handle(), &r);
  ::OffsetRect(&r, -r.left, -r.top);
  ::DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT | BF_MONO);
}

void THintWindow::Paint(HDC dc, const RECT&) {
  RECT r{};
  ::GetClientRect(Handle(), &r);
  ::InflateRect(&r, -2, -1);
  const std::u16string text = Caption();
  SelectedObject select(dc, HintFont());
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(COLOR_INFOTEXT));
  ::DrawTextW(dc, Wide(text), static_cast<int>(text.size()), &r,
              DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

void THintWindow::ReleaseHandle() { ::ShowWindow(Handle(), SW_HIDE); }

void THintWindow::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_NCPAINT: {
      HDC dc = ::GetWindowDC(Handle());
      if (dc != nullptr) {
        PaintNonClient(dc);
        ::ReleaseDC(Handle(), dc);
      }
      message.Result = 0;
      return;
    }
    case WM_ERASEBKGND: {
      RECT r{};
      ::GetClientRect(Handle(), &r);
      UniqueBrush brush(::CreateSolidBrush(color_));
      ::FillRect(reinterpret_cast<HDC>(message.WParam), &r, brush.get());
      message.Result = 1;
      return;
    }
    case WM_PAINT: {
      PaintDc paint(Handle());
      Paint(paint.get(), paint.UpdateRect());
      message.Result = 0;
      return;
    }
    case WM_NCHITTEST:
      message.Result = HTTRANSPARENT;
      return;
    case WM_MOUSEACTIVATE:
      message.Result = MA_NOACTIVATE;
      return;
    default:
      DefaultHandler(message);
  }
}

// --- machinery ---------------------------------------------------------------------------------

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
  // Just below the cursor's hot spot, where the arrow's tail ends.
  const int below = ::GetSystemMetrics(SM_CYCURSOR) * 3 / 4;
  rect = TRect{rect.Left + cursor.x, rect.Top + cursor.y + below, rect.Right + cursor.x,
               rect.Bottom + cursor.y + below};
  window_->SetColor(::GetSysColor(COLOR_INFOBK));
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
