// A drawing surface over a device context with a font and a brush, as owner-draw code expects it,
// and the measure of a text as DrawTextW lays it out. Fonts come from a cache, so a canvas never
// creates or deletes a font itself.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

#include "ui/font.h"
#include "ui/types.h"

namespace ui {

// The size of `text` as DrawTextW lays it out on the screen in `font` (nullptr: the default GUI
// font) with `format`, to which DT_CALCRECT is added; with DT_WORDBREAK, lines are broken at
// `maxWidth`. An empty text measures as one blank: one line high, a blank wide.
SIZE MeasureText(HFONT font, std::u16string_view text, UINT format, int maxWidth = 0);

struct TBrush {
  TColor Color = 0xFFFFFF;
};

class TCanvas {
 public:
  TCanvas(HDC dc, FontCache& fonts, int dpi);
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  ~TCanvas();

  TFont Font;
  TBrush Brush;

  HDC Handle() const { return dc_; }
  int Dpi() const { return dpi_; }

  // Fills the rectangle with the brush colour.
  void FillRect(const TRect& rect);
  // Writes `text` with its top-left corner at (x, y), clipped to `rect`, whose whole area is
  // filled with the brush colour behind the text. Only the start of the text that can show in
  // `rect` is handed to the system, so a text of any length is drawn.
  void TextRect(const TRect& rect, int x, int y, std::u16string_view text);
  // Writes `text` with its top-left corner at (x, y), the character cells in the brush colour.
  void TextOut(int x, int y, std::u16string_view text);

  // ExtTextOutW draws at most this many characters.
  static constexpr std::size_t kMaxTextRun = 8192;
  // TextRect hands over this many characters past the last one that fits: the one the edge cuts,
  // glyphs that reach back over the edge, and the neighbours that shape the last visible ones.
  static constexpr std::size_t kCharactersOverEdge = 8;

 private:
  void RealizeFont();
  // The start of `text` that can show between x and `right` in the current font, a few
  // characters over, never splitting a surrogate pair and never longer than kMaxTextRun.
  std::u16string_view VisiblePart(std::u16string_view text, int x, int right) const;

  HDC dc_;
  FontCache& fonts_;
  int dpi_;
  HGDIOBJ originalFont_ = nullptr;
  HFONT selected_ = nullptr;
};

}  // namespace ui
