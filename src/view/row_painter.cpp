// One row of the result list: the entry line in bold, its size badge near the right edge, green,
// or red when its size class is the one chosen in ComboBox1.
#include <optional>

#include "app/form1.h"
#include "core/highlight.h"

namespace {

constexpr ui::TColor kEntryText = ui::RgbColor(0, 0, 0);           // 0
constexpr ui::TColor kSelectedFill = ui::RgbColor(220, 238, 246);  // 16183004
constexpr ui::TColor kSelectedText = ui::RgbColor(0, 180, 0);      // 46080
constexpr ui::TColor kBadge = ui::RgbColor(0, 220, 0);             // 56320
constexpr ui::TColor kBadgeHighlight = ui::RgbColor(220, 0, 0);    // 220

// The colours of one row. Under high contrast the window colour can be black, so the row takes
// the system's colours instead of fixed ones, each foreground on the background of its own pair,
// as a contrast theme asks: the badges in the row's text colour, and the chosen size class (it
// still stands out without red) as the highlight pair on a plain row, highlight text on a
// highlight rectangle, and as the inverse pair on a selected row, whose fill is the highlight.
struct RowColours {
  ui::TColor text;
  ui::TColor fill;
  ui::TColor badge;
  ui::TColor chosenBadge;
  std::optional<ui::TColor> chosenBadgeFill;  // none: the row's own fill
};

RowColours RowColoursFor(bool highContrast, bool selected) {
  if (!highContrast)
    return {selected ? kSelectedText : kEntryText, selected ? kSelectedFill : 0, kBadge,
            kBadgeHighlight, std::nullopt};
  const ui::TColor highlight = ::GetSysColor(COLOR_HIGHLIGHT);
  const ui::TColor highlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
  if (selected) return {highlightText, highlight, highlightText, highlight, highlightText};
  const ui::TColor text = ::GetSysColor(COLOR_WINDOWTEXT);
  return {text, 0, text, highlightText, highlight};
}

// The painter never raises: it runs inside the list's painting, for rows it did not add too.
// A row added from outside (another program's LB_ADDSTRING) has no size label and is painted
// without a badge: the label is empty, so its class matches no choice of ComboBox1.
std::u16string_view SizeLabelOf(const ui::TStringList& labels, int index, std::u16string& buffer) {
  if (index < 0 || index >= labels.Count()) return {};
  return labels.Read(index, buffer);
}

}  // namespace

void TForm1::ListBox1DrawItem(ui::TWinControl*, int index, const ui::TRect& rect, unsigned state) {
  ui::TCanvas& canvas = *ListBox1.Canvas();
  const int dpi = canvas.Dpi();
  const auto px = [dpi](int designPixels) { return ui::Scale(designPixels, dpi); };

  const bool selected = (state & ui::odSelected) != 0;
  // The setting as the form keeps it: the window hears of every change, so no row asks the system.
  const RowColours colours = RowColoursFor(HighContrastColours(), selected);
  canvas.Font.Color = colours.text;
  // An unselected row keeps the list's own window colour.
  if (selected) canvas.Brush.Color = colours.fill;
  canvas.FillRect(rect);
  canvas.Font.Style = ui::fsBold;
  ui::TRect rowRect = rect;
  rowRect.Right = rect.Right - px(83);
  const std::u16string_view row = ListBox1.Items.TryRead(index, rowBuffer_).value_or(u"");
  canvas.TextRect(rowRect, rect.Left + px(10), rect.Top + px(8), row);

  canvas.Font.SetSize(7);
  canvas.Font.Color = colours.badge;
  const std::u16string_view label = SizeLabelOf(*SizeLabels, index, labelBuffer_);
  if (core::MatchesHighlight(label, ComboBox1.ItemIndex())) {
    canvas.Font.Color = colours.chosenBadge;
    // TextOut fills the character cells behind the badge with the brush colour.
    if (colours.chosenBadgeFill) canvas.Brush.Color = *colours.chosenBadgeFill;
  }
  canvas.TextOut(rect.Right - px(80), rect.Top + px(9), label);
}

std::optional<std::u16string> TForm1::ListBox1RowDescription(int index) {
  std::u16string buffer;
  const std::u16string_view label = SizeLabelOf(*SizeLabels, index, buffer);
  if (label.empty()) return std::nullopt;
  std::u16string description(label);
  if (core::MatchesHighlight(label, ComboBox1.ItemIndex())) description += u", wyróżniony";
  return description;
}
