// The one thin window class: the object travels in lpParam of CreateWindowExW, lives in
// GWLP_USERDATA from WM_NCCREATE to WM_NCDESTROY, and every message goes to its virtual Dispatch.
#pragma once

#include <windows.h>

#include <string>

#include "ui/types.h"

namespace ui {

struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};

class Window : public TObject {
 public:
  ~Window() override;
  HWND Handle() const { return handle_; }

  // Handles one message; the default hands it to DefWindowProcW.
  virtual void Dispatch(TMessage& message);
  void DefaultHandler(TMessage& message);

 protected:
  Window() = default;
  void CreateHandle(const wchar_t* className, UINT classStyle, DWORD style, DWORD exStyle,
                    const wchar_t* caption, const RECT& bounds, HWND parent);
  void DestroyHandle();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND handle_ = nullptr;
};

// The text of a window (a caption, an edit control's contents); empty when it has none.
std::u16string WindowText(HWND window);

// `frame` moved the least distance that puts it inside `area`; along an axis where it is larger
// than the area, it starts at the area's start.
RECT MoveInside(const RECT& frame, const RECT& area);

// Whether a high-contrast theme is on (SPI_GETHIGHCONTRAST).
bool SystemHighContrast();

// The DPI of a window, or of the system before the window exists.
int WindowDpi(HWND window);
inline int Scale(int value, int dpi) { return MulDiv(value, dpi, kDesignDpi); }
// A system metric (SM_...) at `dpi`, as GetSystemMetricsForDpi gives it; the plain
// GetSystemMetrics, at the system's DPI, where the system has no such call.
int SystemMetric(int index, int dpi);

}  // namespace ui
