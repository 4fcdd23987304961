// The program's own hint window: light yellow, no frame, Tahoma 12 pt bold, at the size the
// control under the mouse chose.
#pragma once

#include "ui/font.h"
#include "ui/hint_window.h"

// The hint's text: Tahoma, 12 points, bold; drawn and measured in the same font from the form's
// cache, made once per DPI.
ui::TFont HintTextFont();

class TMyHintWindow final : public ui::THintWindow {
 public:
  void PaintNonClient(HDC dc) override;
  ui::TRect CalcHintRect(int maxWidth, const std::u16string& hint, void* data) override;
  // Placed and shown as any hint, then at the size the control under the mouse chose.
  void ActivateHint(const ui::TRect& rect, const std::u16string& hint) override;
  // Light yellow, or the window pair of the system's colours while the form's colours are the
  // high-contrast ones.
  void UpdateColours() override;
  // The text in the hint's font and colours; painting changes nothing of the window.
  void PaintContent(HDC dc) override;

 private:
  bool highContrast_ = false;  // as UpdateColours found the form's colours
};
