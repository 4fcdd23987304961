#include "view/my_hint_window.h"

#include "app/form1.h"
#include "ui/handle.h"
#include "ui/text_convert.h"

ui::TFont HintTextFont() {
  ui::TFont font;
  font.Name = u"Tahoma";
  font.SetSize(12);
  font.Style = ui::fsBold;
  return font;
}

namespace {

constexpr ui::TColor kHintBackground = ui::RgbColor(255, 255, 225);  // 14811135

HFONT CachedHintFont(int dpi) {
  return Form1 != nullptr ? Form1->Fonts().Get(HintTextFont(), dpi) : nullptr;
}

// A size the form's handlers stored, in the form's pixels, in pixels at the hint's DPI.
int AtHintDpi(int formPixels, int hintDpi) {
  return Form1 != nullptr ? ::MulDiv(formPixels, hintDpi, Form1->Dpi()) : formPixels;
}

}  // namespace

// One DPI serves the whole hint: its window's, for the font, the text's place and every size.

// The one-pixel frame of the base window, in one colour: left unpainted, it would show whatever
// pixels were there before (under the desktop compositor, anything).
void TMyHintWindow::PaintNonClient(HDC dc) {
  RECT r{};
  ::GetWindowRect(Handle(), &r);
  ::OffsetRect(&r, -r.left, -r.top);
  ::FrameRect(dc, &r, ::GetSysColorBrush(highContrast_ ? COLOR_WINDOWTEXT : COLOR_WINDOWFRAME));
}

// Every hint is placed at one provisional size, whatever its text, and takes its own size as it
// shows.
ui::TRect TMyHintWindow::CalcHintRect(int, const std::u16string&, void*) {
  const int dpi = ui::WindowDpi(Handle());
  return ui::TRect{0, 0, ui::Scale(160, dpi), ui::Scale(30, dpi)};
}

void TMyHintWindow::ActivateHint(const ui::TRect& rect, const std::u16string& hint) {
  ui::THintWindow::ActivateHint(rect, hint);
  // Without SWP_NOACTIVATE the resized hint would take the keyboard focus from the control
  // under the mouse, and what the user types would be lost.
  const int dpi = ui::WindowDpi(Handle());
  if (HintWidth > 0 && HintHeight > 0)
    ::SetWindowPos(Handle(), HWND_TOP, 0, 0, AtHintDpi(HintWidth, dpi), AtHintDpi(HintHeight, dpi),
                   SWP_NOMOVE | SWP_NOACTIVATE);
}

// Under high contrast the hint takes the window pair of the system's colours, one of the pairs
// a contrast theme defines (the tooltip colours are not among them).
void TMyHintWindow::UpdateColours() {
  highContrast_ = Form1 != nullptr && Form1->HighContrastColours();
  SetColor(highContrast_ ? ::GetSysColor(COLOR_WINDOW) : kHintBackground);
}

void TMyHintWindow::PaintContent(HDC dc) {
  const int dpi = ui::WindowDpi(Handle());
  // The text is laid out from the whole client area, whatever part is being painted: the strip
  // that a hint gains when it grows must not get the text again from its own left edge.
  RECT textRect{};
  ::GetClientRect(Handle(), &textRect);

  textRect.left += ui::Scale(10, dpi);
  textRect.top = ui::Scale(5, dpi);
  ::SetBkMode(dc, TRANSPARENT);
  {
    HFONT font = CachedHintFont(dpi);
    ui::SelectedObject select(
        dc, font != nullptr ? static_cast<HGDIOBJ>(font) : ::GetCurrentObject(dc, OBJ_FONT));
    ::SetTextColor(dc, highContrast_ ? ::GetSysColor(COLOR_WINDOWTEXT) : 0);
    const std::u16string text = Caption();
    // A path is shown as it is: '&' is a character of it.
    ::DrawTextW(dc, ui::Wide(text), static_cast<int>(text.size()), &textRect, DT_NOPREFIX);
  }
}
