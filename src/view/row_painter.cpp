// One row of the result list: the entry line in bold, its size badge near the right edge, green,
// or red when its size class is the one chosen in ComboBox1.
#include "app/form1.h"
#include "core/highlight.h"
#include "core/text.h"

namespace {

constexpr ui::TColor kEntryText = ui::RgbColor(0, 0, 0);           // 0
constexpr ui::TColor kSelectedFill = ui::RgbColor(220, 238, 246);  // 16183004
constexpr ui::TColor kSelectedText = ui::RgbColor(0, 180, 0);      // 46080
constexpr ui::TColor kBadge = ui::RgbColor(0, 220, 0);             // 56320
constexpr ui::TColor kBadgeHighlight = ui::RgbColor(220, 0, 0);    // 220

// The entry text's colours and a selected row's fill. Under high contrast the window colour can
// be black, so the entry takes the system's text and highlight colours instead of fixed ones.
struct EntryColours {
  ui::TColor text;
  ui::TColor selectedFill;
  ui::TColor selectedText;
};

EntryColours EntryColoursFor(bool highContrast) {
  if (!highContrast) return {kEntryText, kSelectedFill, kSelectedText};
  return {::GetSysColor(COLOR_WINDOWTEXT), ::GetSysColor(COLOR_HIGHLIGHT),
          ::GetSysColor(COLOR_HIGHLIGHTTEXT)};
}

// The painter never raises: it runs inside the list's painting, for rows it did not add too.
// A row added from outside (another program's LB_ADDSTRING) has no size label and is painted
// without a badge: the label is empty, so its class matches no choice of ComboBox1.
std::u16string_view SizeLabelOf(const ui::TStringList& labels, int index) {
  if (index < 0 || index >= labels.Count()) return {};
  return labels.View(index);
}

}  // namespace

bool TForm1::SystemHighContrast() {
  HIGHCONTRASTW setting{};
  setting.cbSize = sizeof(setting);
  return ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(setting), &setting, 0) &&
         (setting.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

void TForm1::ListBox1DrawItem(ui::TWinControl*, int index, const ui::TRect& rect, unsigned state) {
  ui::TCanvas& canvas = *ListBox1.Canvas();
  const int dpi = canvas.Dpi();
  const auto px = [dpi](int designPixels) { return ui::Scale(designPixels, dpi); };

  const EntryColours entry = EntryColoursFor(HighContrast());
  canvas.Font.Color = entry.text;
  if (state & ui::odSelected) {
    canvas.Brush.Color = entry.selectedFill;
    canvas.Font.Color = entry.selectedText;
  }
  canvas.FillRect(rect);
  canvas.Font.Style = ui::fsBold;
  RowRect = rect;
  RowRect.Right = rect.Right - px(83);
  const std::u16string_view row = ListBox1.Items.TryRead(index, rowBuffer_).value_or(u"");
  canvas.TextRect(RowRect, rect.Left + px(10), rect.Top + px(8), row);

  canvas.Font.SetSize(7);
  canvas.Font.Color = kBadge;
  const std::u16string_view label = SizeLabelOf(*SizeLabels, index);
  ReversedSize = spisator::core::ReverseText(label);
  if (spisator::core::MatchesHighlight(label, ComboBox1.ItemIndex()))
    canvas.Font.Color = kBadgeHighlight;
  canvas.TextOut(rect.Right - px(80), rect.Top + px(9), label);
}
