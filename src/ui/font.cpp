/*
 * Looks fonts up by face, scaled height and style, creating a missing one on demand.
 */
#include "ui/font.h"

#include <algorithm>

namespace ui {

HFONT FontCache::Get(const TFont& font, int dpi) {
  Key key{font.Name, font.HeightAt(dpi), font.Style};
  auto found = fonts_.find(key);
  if (found != fonts_.end()) return found->second.get();

  LOGFONTW lf{};
  lf.lfHeight = std::get<1>(key);
  lf.lfWeight = (font.Style & fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (font.Style & fsItalic) ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  // Leaves the last zeroed element as the terminator: a 40-character name keeps 31.
  const std::size_t n = std::min(font.Name.size(), std::size(lf.lfFaceName) - 1);
  std::copy_n(font.Name.begin(), n, lf.lfFaceName);
  UniqueFont created(::CreateFontIndirectW(&lf));
  HFONT handle = created.get();
  // A failure is not cached, so the next call tries creation again.
  if (handle != nullptr) fonts_.emplace(std::move(key), std::move(created));
  return handle != nullptr ? handle : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace ui
