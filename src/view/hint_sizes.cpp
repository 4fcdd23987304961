// The sizes that the controls with a hint choose for it, stored on every mouse move over them
// and applied by TMyHintWindow as it shows.
#include "app/form1.h"
#include "ui/canvas.h"
#include "view/my_hint_window.h"

int HintWidth = 0;
int HintHeight = 0;

void TForm1::SetHintSize(int width, int height) {
  HintWidth = width;
  HintHeight = height;
}

// The caption as the hint draws it, one line per line break, measured in the hint's font from
// the form's cache; an empty caption measures as one blank.
int TForm1::MeasureCaptionWidth(ui::TForm* owner, const std::u16string& text) {
  HFONT font = owner->Fonts().Get(HintTextFont(), owner->Dpi());
  const int width = ui::MeasureText(font, text, DT_EXPANDTABS | DT_LEFT | DT_NOPREFIX).cx;
  return width + ui::Scale(10, owner->Dpi());
}

void TForm1::Memo1MouseMove(ui::TObject*, ui::TShiftState, int, int) {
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
  SetHintSize(MeasureCaptionWidth(this, Label1.Caption()), ui::Scale(30, Dpi()));
}
