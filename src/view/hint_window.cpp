/*
 * Draws the hint in bold Tahoma and, once the text is drawn, resizes the window to the size last
 * stored by the form's mouse-move handlers. HintWidth and HintHeight carry that size between the
 * two classes, so a handler has to run before the hint paints. While either is 0, the hint keeps
 * the size it has.
 */
#include "view/hint_window.h"

#include "app/form1.h"
#include "ui/handle.h"
#include "ui/text_convert.h"

int HintWidth = 0;
int HintHeight = 0;

namespace {

// Blue is the high byte: 225 * 65536 + 255 * 256 + 255.
constexpr ui::TColor kHintBackground = 14811135;  // 255, 255, 225

}  // namespace

void TMyHintWindow::PaintNonClient(HDC) {}

void TMyHintWindow::ActivateHint(const ui::TRect& rect, const std::u16string& hint) {
  ui::THintWindow::ActivateHint(rect, hint);
}

ui::TRect TMyHintWindow::CalcHintRect(int maxWidth, const std::u16string& hint, void* data) {
  // Only the left and top of the base result are used; its measured size is dropped.
  const ui::TRect base = ui::THintWindow::CalcHintRect(maxWidth, hint, data);
  // Every hint is placed at one provisional size and takes its own size when it paints.
  return ui::TRect{base.Left, base.Top, base.Left + 160, base.Top + 30};
}

void TMyHintWindow::Dispatch(ui::TMessage& message) {
  if (message.Msg == WM_PAINT) {
    // The base class does not get WM_PAINT, so PaintHint has to do the whole painting.
    PaintHint(message);
    return;
  }
  ui::THintWindow::Dispatch(message);
}

void TMyHintWindow::PaintHint(ui::TMessage&) {
  ui::PaintDc paint(Handle());
  HDC dc = paint.get();
  RECT textRect = paint.UpdateRect();

  LOGFONTW font{};
  const int dpiY = ::GetDeviceCaps(dc, LOGPIXELSY);
  // A negative height asks for the character height without internal leading: 12 points give -16
  // at 96 DPI and -24 at 144.
  font.lfHeight = -::MulDiv(12, dpiY, 72);
  const wchar_t face[] = L"Tahoma";
  std::copy(std::begin(face), std::end(face), font.lfFaceName);

  SetColor(kHintBackground);
  textRect.left += ::MulDiv(10, dpiY, 96);
  textRect.top = ::MulDiv(5, dpiY, 96);
  ::SetBkMode(dc, TRANSPARENT);
  font.lfWeight = FW_BOLD;
  {
    ui::UniqueFont created(::CreateFontIndirectW(&font));
    // Declared after `created` and so destroyed before it, because a font must not be deleted
    // while selected into a DC. If no font could be made, the DC's current one is used.
    ui::SelectedObject select(
        dc, created ? static_cast<HGDIOBJ>(created.get()) : ::GetCurrentObject(dc, OBJ_FONT));
    ::SetTextColor(dc, 0);
    const std::u16string text = Caption();
    ::DrawTextW(dc, ui::Wide(text), static_cast<int>(text.size()), &textRect, 0);
  }
  // Without SWP_NOACTIVATE the resized hint would take the keyboard focus from the control
  // under the mouse, and what the user types would be lost.
  if (HintWidth > 0 && HintHeight > 0)
    ::SetWindowPos(Handle(), HWND_TOP, 0, 0, HintWidth, HintHeight,
                   SWP_NOMOVE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

// --- sizes chosen by the controls ----------------------------------------------------------------

void TForm1::SetHintSize(int width, int height) {
  HintWidth = width;
  HintHeight = height;
}

// Measures with a temporary label set to the face, size and weight that PaintHint uses. The added
// 10 design pixels equal the text's left inset there.
int TForm1::MeasureCaptionWidth(ui::TForm* owner, const std::u16string& text) {
  ui::TLabel label;
  label.Visible = false;  // measured and freed before the window handles another message
  label.ParentFont = false;
  label.Font.Name = u"Tahoma";
  label.Font.SetSize(12);
  label.CreateHandle(*owner, 0);
  label.SetCaption(text);
  label.Font.Style = ui::fsBold;
  // The style was changed after the handle was created, so the label is told before its width is
  // read.
  label.FontChanged();
  return label.MeasuredWidth() + ui::Scale(10, owner->Dpi());
}

void TForm1::Memo1MouseMove(ui::TObject*, ui::TShiftState, int, int) {
  // Stored already scaled: at 144 DPI this is 398 by 45.
  SetHintSize(ui::Scale(265, Dpi()), ui::Scale(30, Dpi()));
}

void TForm1::Edit1MouseMove(ui::TObject*, ui::TShiftState, int, int) {
  SetHintSize(ui::Scale(120, Dpi()), ui::Scale(30, Dpi()));
}

void TForm1::Edit2MouseMove(ui::TObject*, ui::TShiftState, int, int) {
  SetHintSize(ui::Scale(100, Dpi()), ui::Scale(30, Dpi()));
}

void TForm1::Button3MouseMove(ui::TObject*, ui::TShiftState, int, int) {
  SetHintSize(ui::Scale(655, Dpi()), ui::Scale(30, Dpi()));
}

void TForm1::Label1MouseMove(ui::TObject*, ui::TShiftState, int, int) {
  // The caption can vary, so this width is measured on each move instead of being fixed.
  SetHintSize(MeasureCaptionWidth(this, Label1.Caption()), ui::Scale(30, Dpi()));
}
