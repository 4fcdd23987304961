/*
 * Ties window objects to Win32 windows and answers questions about text, placement and DPI.
 * CreateHandle sends the object along with CreateWindowExW; WindowProc stores it at WM_NCCREATE
 * and from then on passes messages to Dispatch, whose Result goes back to the system. The handle
 * is cleared at WM_NCDESTROY, or earlier by DestroyHandle, which detaches the object first.
 */
#include "ui/window.h"

#include <algorithm>

#include "ui/application.h"

namespace ui {

Window::~Window() { DestroyHandle(); }

void Window::DestroyHandle() {
  // Already null when creation failed or when WM_NCDESTROY has come, for instance because the
  // parent window was destroyed first.
  if (handle_ == nullptr) return;
  HWND window = handle_;
  // The derived object is gone by now: messages sent during destruction must not reach it.
  ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  handle_ = nullptr;
  ::DestroyWindow(window);
}

void Window::Dispatch(TMessage& message) { DefaultHandler(message); }

void Window::DefaultHandler(TMessage& message) {
  message.Result = ::DefWindowProcW(handle_, message.Msg, message.WParam, message.LParam);
}

void Window::CreateHandle(const wchar_t* className, UINT classStyle, DWORD style, DWORD exStyle,
                          const wchar_t* caption, const RECT& bounds, HWND parent) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  // The class is registered on first use only, so later windows of the same name keep the first
  // caller's classStyle.
  if (!::GetClassInfoExW(instance, className, &wc)) {
    wc.cbSize = sizeof(wc);
    wc.style = classStyle;
    wc.lpfnWndProc = &Window::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.lpszClassName = className;
    ::RegisterClassExW(&wc);
  }
  ::CreateWindowExW(exStyle, className, caption, style, bounds.left, bounds.top,
                    bounds.right - bounds.left, bounds.bottom - bounds.top, parent, nullptr,
                    instance, this);
  // WindowProc set the handle during the call. If creation fails after WM_NCCREATE, WM_NCDESTROY
  // clears it again, so null covers early and late failures.
  if (handle_ == nullptr) throw Exception(u"Error creating window");
}

LRESULT CALLBACK Window::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* self;
  if (msg == WM_NCCREATE) {
    self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->handle_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  // No object is attached before WM_NCCREATE (WM_GETMINMAXINFO can come earlier) or after
  // DestroyHandle has detached it.
  if (self == nullptr) return ::DefWindowProcW(window, msg, wParam, lParam);

  TMessage message{msg, wParam, lParam, 0};
  // An exception must not leave a window procedure, since its caller is the system.
  try {
    self->Dispatch(message);
  } catch (...) {
    // An error in a handler is shown, and the program goes on.
    TApplication::HandleCurrentException(msg);
    // A paint that failed before it ended is not asked for again and again.
    if (msg == WM_PAINT) ::ValidateRect(window, nullptr);
    message.Result = 0;
  }
  if (msg == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    // The object must still exist here, so a handler must not delete it during WM_NCDESTROY.
    self->handle_ = nullptr;
  }
  return message.Result;
}

std::u16string WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  // The extra unit holds the terminating null. The reported length may exceed the real one, so the
  // text is cut to what was copied.
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  const int copied = ::GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

namespace {

// Along one axis: the start of a span of `size` from `start` moved into [areaStart, areaEnd).
LONG MoveSpanInside(LONG start, LONG size, LONG areaStart, LONG areaEnd) {
  // In [0, 1000) a span of 200 from 900 moves to 800. A span of 1200 gives -200, which the outer
  // max lifts to 0, so an oversized span keeps its start visible.
  return std::max(areaStart, std::min(start, areaEnd - size));
}

}  // namespace

RECT MoveInside(const RECT& frame, const RECT& area) {
  const LONG width = frame.right - frame.left;
  const LONG height = frame.bottom - frame.top;
  const LONG left = MoveSpanInside(frame.left, width, area.left, area.right);
  const LONG top = MoveSpanInside(frame.top, height, area.top, area.bottom);
  return RECT{left, top, left + width, top + height};
}

bool SystemHighContrast() {
  HIGHCONTRASTW setting{};
  setting.cbSize = sizeof(setting);
  return ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(setting), &setting, 0) &&
         (setting.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

int WindowDpi(HWND window) {
  if (window != nullptr) {
    const UINT dpi = ::GetDpiForWindow(window);
    if (dpi != 0) return static_cast<int>(dpi);
  }
  const UINT dpi = ::GetDpiForSystem();
  return dpi != 0 ? static_cast<int>(dpi) : kDesignDpi;
}

int SystemMetric(int index, int dpi) {
  using ForDpi = int(WINAPI*)(int, UINT);
  // Looked up, not imported, so that the program still starts where user32 lacks it.
  const auto forDpi = reinterpret_cast<ForDpi>(reinterpret_cast<void (*)()>(
      ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi")));
  return forDpi != nullptr ? forDpi(index, static_cast<UINT>(dpi)) : ::GetSystemMetrics(index);
}

}  // namespace ui
