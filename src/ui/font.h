// Font descriptions (TFont) and the cache that turns a description into one HFONT per DPI, so that
// painting a row or measuring a caption never creates a font twice.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <tuple>

#include "ui/handle.h"
#include "ui/types.h"

namespace ui {

enum TFontStyle : unsigned { fsBold = 1u << 0, fsItalic = 1u << 1 };

// What a font looks like, independent of the device: a face, a height (pixels at 96 DPI, negative
// for character height, as in a LOGFONT) or a size in points, a style and a colour.
class TFont {
 public:
  std::u16string Name = u"Tahoma";
  unsigned Style = 0;
  TColor Color = 0;

  void SetHeight(int height) {
    height_ = height;
    points_ = false;
  }
  void SetSize(int points) {
    size_ = points;
    points_ = true;
  }
  // The LOGFONT height at `dpi`: points convert with 72 points to the inch, pixels scale from 96.
  int HeightAt(int dpi) const {
    return points_ ? -MulDiv(size_, dpi, 72) : MulDiv(height_, dpi, kDesignDpi);
  }

  friend bool operator==(const TFont& a, const TFont& b) {
    return a.Name == b.Name && a.Style == b.Style && a.Color == b.Color && a.points_ == b.points_ &&
           a.height_ == b.height_ && a.size_ == b.size_;
  }

 private:
  int height_ = -11;
  int size_ = 8;
  bool points_ = false;
};

class FontCache {
 public:
  // The font for `font` at `dpi`; colour plays no part. The handle lives as long as the cache.
  HFONT Get(const TFont& font, int dpi);
  std::size_t Size() const { return fonts_.size(); }

 private:
  using Key = std::tuple<std::u16string, int, unsigned>;  // face, LOGFONT height, style
  std::map<Key, UniqueFont> fonts_;
};

}  // namespace ui
