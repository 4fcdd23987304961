#include "ui/canvas.h"

namespace ui {

TCanvas::TCanvas(HDC dc, FontCache& fonts, int dpi) : dc_(dc), fonts_(fonts), dpi_(dpi) {
  originalFont_ = ::GetCurrentObject(dc, OBJ_FONT);
}

TCanvas::~TCanvas() {
  if (selected_ != nullptr) ::SelectObject(dc_, originalFont_);
}

void TCanvas::RealizeFont() {
  HFONT font = fonts_.Get(Font, dpi_);
  if (font != selected_) {
    ::SelectObject(dc_, font);
    selected_ = font;
  }
  ::SetTextColor(dc_, Font.Color);
}

void TCanvas::FillRect(const TRect& rect) {
  const RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
  ::SetBkColor(dc_, Brush.Color);
  // ETO_OPAQUE fills with the background colour without a brush object to create and delete.
  ::ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void TCanvas::TextRect(const TRect& rect, int x, int y, std::u16string_view text) {
  RealizeFont();
  const RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
  ::SetBkMode(dc_, OPAQUE);
  ::SetBkColor(dc_, Brush.Color);
  ::ExtTextOutW(dc_, x, y, ETO_CLIPPED | ETO_OPAQUE, &r,
                reinterpret_cast<const wchar_t*>(text.data()), static_cast<UINT>(text.size()),
                nullptr);
}

void TCanvas::TextOut(int x, int y, std::u16string_view text) {
  RealizeFont();
  ::SetBkMode(dc_, OPAQUE);
  ::SetBkColor(dc_, Brush.Color);
  ::ExtTextOutW(dc_, x, y, 0, nullptr, reinterpret_cast<const wchar_t*>(text.data()),
                static_cast<UINT>(text.size()), nullptr);
}

}  // namespace ui
