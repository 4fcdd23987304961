// The sizes that the controls with a hint choose for it, stored on every mouse move over them
// and applied by TMyHintWindow when it paints.
#include "app/form1.h"
#include "ui/handle.h"
#include "ui/text_convert.h"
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
  const std::u16string measured = text.empty() ? std::u16string(u" ") : text;
  ui::WindowDc screen(nullptr);
  ui::SelectedObject select(screen.get(), owner->Fonts().Get(HintTextFont(), owner->Dpi()));
  RECT r{0, 0, 0, 0};
  ::DrawTextW(screen.get(), ui::Wide(measured), static_cast<int>(measured.size()), &r,
              DT_CALCRECT | DT_EXPANDTABS | DT_LEFT | DT_NOPREFIX);
  return (r.right - r.left) + ui::Scale(10, owner->Dpi());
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
