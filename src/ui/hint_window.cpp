/*
 * Draws a tool tip in a popup that takes neither focus nor mouse input. A caller measures the text
 * with CalcHintRect, then passes the placed rectangle to ActivateHint, which stores the text as
 * the window caption and shows the window. Painting reads that caption back, so the window itself
 * holds the text. Dispatch and Print share the same drawing methods, differing only in the device
 * context they supply.
 */
#include "ui/hint_window.h"

#include "ui/canvas.h"
#include "ui/handle.h"
#include "ui/text_convert.h"

namespace ui {

namespace {

constexpr wchar_t kHintClass[] = L"SpisatorHint";

// The font a plain hint is measured and drawn in.
HFONT HintFont() { return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)); }

}  // namespace

THintWindow::THintWindow() {
  // Without WS_VISIBLE the empty window stays hidden until ActivateHint sizes and shows it.
  CreateHandle(kHintClass, CS_SAVEBITS, WS_POPUP | WS_BORDER,
               WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"", RECT{0, 0, 0, 0}, nullptr);
}

THintWindow::~THintWindow() = default;

void THintWindow::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

void THintWindow::UpdateColours() { SetColor(::GetSysColor(COLOR_INFOBK)); }

std::u16string THintWindow::Caption() const { return WindowText(Handle()); }

TRect THintWindow::CalcHintRect(int maxWidth, const std::u16string& hint, void*) {
  const SIZE size = MeasureText(HintFont(), hint, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX, maxWidth);
  // Room for the border and PaintContent's inset: text 100 wide gives 106, less 1 + 2 pixels on
  // each side. The height relies on the extra that ActivateHint adds.
  return TRect{0, 0, size.cx + 6, size.cy + 2};
}

void THintWindow::ActivateHint(const TRect& rect, const std::u16string& hint) {
  ::SetWindowTextW(Handle(), Wide(hint));
  RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom + Scale(4, WindowDpi(Handle()))};
  // Keep the whole window on the monitor it would appear on.
  MONITORINFO monitor{sizeof(monitor), {}, {}, 0};
  if (::GetMonitorInfoW(::MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &monitor))
    r = MoveInside(r, monitor.rcMonitor);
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

void THintWindow::PaintContent(HDC dc) {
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

// Only hides the window; the handle stays valid, so ActivateHint can show it again.
void THintWindow::ReleaseHandle() { ::ShowWindow(Handle(), SW_HIDE); }

void THintWindow::EraseBackground(HDC dc) {
  RECT r{};
  ::GetClientRect(Handle(), &r);
  UniqueBrush brush(::CreateSolidBrush(color_));
  ::FillRect(dc, &r, brush.get());
}

void THintWindow::Print(HDC dc, LPARAM flags) {
  if ((flags & PRF_CHECKVISIBLE) && !::IsWindowVisible(Handle())) return;
  // Undoes the origin shift below, so the caller's device context comes back unchanged.
  const SavedDc saved(dc);
  if (flags & PRF_NONCLIENT) {
    PaintNonClient(dc);
    // The client area lies inside the frame.
    RECT window{};
    ::GetWindowRect(Handle(), &window);
    // With the window at (100, 200) and its client area at (101, 201), the origin moves by (1, 1).
    POINT client{0, 0};
    ::ClientToScreen(Handle(), &client);
    ::OffsetViewportOrgEx(dc, client.x - window.left, client.y - window.top, nullptr);
  }
  // Must precede the content, whose text is drawn with a transparent background.
  if (flags & PRF_ERASEBKGND) EraseBackground(dc);
  if (flags & PRF_CLIENT) PaintContent(dc);
}

void THintWindow::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_NCPAINT: {
      const WindowDc dc(Handle(), DcArea::Whole);
      if (dc.get() != nullptr) PaintNonClient(dc.get());
      message.Result = 0;
      return;
    }
    case WM_ERASEBKGND:
      EraseBackground(reinterpret_cast<HDC>(message.WParam));
      message.Result = 1;
      return;
    case WM_PAINT: {
      // BeginPaint validates the update region; without it WM_PAINT would keep coming.
      const PaintDc paint(Handle());
      PaintContent(paint.get());
      message.Result = 0;
      return;
    }
    case WM_PRINT:
    case WM_PRINTCLIENT:
      Print(reinterpret_cast<HDC>(message.WParam), message.LParam);
      message.Result = 0;
      return;
    case WM_NCHITTEST:
      // Passes the mouse to the same thread's window beneath, so a hint covering its control
      // doesn't take the mouse from it.
      message.Result = HTTRANSPARENT;
      return;
    case WM_MOUSEACTIVATE:
      message.Result = MA_NOACTIVATE;
      return;
    default:
      DefaultHandler(message);
  }
}

}  // namespace ui
