/*
 * Draws text and filled rectangles on a device context that the caller owns, and measures text on
 * the screen's. Font and Brush are read as each call draws, so a change takes effect with the next
 * one. Fonts come from the shared cache, and the context's first font goes back when the canvas
 * ends. Long text is cut before it is drawn, never inside a surrogate pair.
 */
#include "ui/canvas.h"

#include <algorithm>

#include "ui/handle.h"
#include "ui/text_convert.h"

namespace ui {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The first `count` code units of `text`, one fewer where the cut would split a surrogate pair.
std::u16string_view WholeCharacters(std::u16string_view text, std::size_t count) {
  count = std::min(count, text.size());
  // With one letter followed by a surrogate pair, a count of 2 would end on the high half, so it
  // becomes 1.
  if (count > 0 && count < text.size() && IsHighSurrogate(text[count - 1]) &&
      IsLowSurrogate(text[count]))
    --count;
  return text.substr(0, count);
}

}  // namespace

SIZE MeasureText(HFONT font, std::u16string_view text, UINT format, int maxWidth) {
  if (text.empty()) text = u" ";
  const WindowDc screen(nullptr);
  const SelectedObject select(screen.get(), font != nullptr ? static_cast<HGDIOBJ>(font)
                                                            : ::GetStockObject(DEFAULT_GUI_FONT));
  RECT r{0, 0, maxWidth, 0};
  ::DrawTextW(screen.get(), Wide(text), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

TCanvas::TCanvas(HDC dc, FontCache& fonts, int dpi) : dc_(dc), fonts_(fonts), dpi_(dpi) {
  originalFont_ = ::GetCurrentObject(dc, OBJ_FONT);
}

TCanvas::~TCanvas() {
  // Puts the first font back, so no cached font stays selected in a context that outlives the
  // canvas.
  if (selected_ != nullptr) ::SelectObject(dc_, originalFont_);
}

void TCanvas::RealizeFont() {
  HFONT font = fonts_.Get(Font, dpi_);
  // The font is selected only when it differs; the colour is set each time because it can change
  // alone.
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

std::u16string_view TCanvas::VisiblePart(std::u16string_view text, int x, int right) const {
  const std::size_t measured = std::min(text.size(), kMaxTextRun);
  if (measured == 0) return text;
  int fit = 0;
  SIZE extent{};
  if (!::GetTextExtentExPointW(dc_, Wide(text), static_cast<int>(measured), std::max(0, right - x),
                               &fit, nullptr, &extent))
    fit = static_cast<int>(measured);
  // For 10000 units of which 50 fit, 58 are kept before the pair check; if measuring failed, fit
  // is 8192 and the limit still holds.
  return WholeCharacters(
      text, std::min(measured, static_cast<std::size_t>(std::max(fit, 0)) + kCharactersOverEdge));
}

void TCanvas::TextRect(const TRect& rect, int x, int y, std::u16string_view text) {
  RealizeFont();
  const RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
  ::SetBkMode(dc_, OPAQUE);
  ::SetBkColor(dc_, Brush.Color);
  // Measured in the font selected in the context, so RealizeFont has to come first.
  const std::u16string_view shown = VisiblePart(text, x, rect.Right);
  ::ExtTextOutW(dc_, x, y, ETO_CLIPPED | ETO_OPAQUE, &r, Wide(shown),
                static_cast<UINT>(shown.size()), nullptr);
}

void TCanvas::TextOut(int x, int y, std::u16string_view text) {
  RealizeFont();
  ::SetBkMode(dc_, OPAQUE);
  ::SetBkColor(dc_, Brush.Color);
  const std::u16string_view shown = WholeCharacters(text, kMaxTextRun);
  ::ExtTextOutW(dc_, x, y, 0, nullptr, Wide(shown), static_cast<UINT>(shown.size()), nullptr);
}

}  // namespace ui
