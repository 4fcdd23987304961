// THintWindow: the popup that shows a tool tip, the base of the program's own hint window.
#pragma once

#include <windows.h>

#include <string>

#include "ui/types.h"
#include "ui/window.h"

namespace ui {

class THintWindow : public Window {
 public:
  THintWindow();
  ~THintWindow() override;

  // A change of colour repaints the window, its background erased in the new colour.
  void SetColor(TColor color);
  // Takes the colours of the system's settings as they are now: as the hint shows and whenever
  // they change, so that painting only reads them. The plain hint takes the tooltip colours.
  virtual void UpdateColours();
  std::u16string Caption() const;

  // The rectangle that `hint` needs, with its top-left corner at (0, 0).
  virtual TRect CalcHintRect(int maxWidth, const std::u16string& hint, void* data);
  // Makes `hint` the caption, places the window at `rect` (4 pixels at 96 DPI taller, kept on the
  // monitor), shows it topmost without activating it and asks for a repaint.
  virtual void ActivateHint(const TRect& rect, const std::u16string& hint);
  // Draws the frame, with a device context of the whole window (WM_NCPAINT, WM_PRINT).
  virtual void PaintNonClient(HDC dc);
  // Draws the client area: the one painting behind WM_PAINT, WM_PRINTCLIENT and WM_PRINT, so the
  // hint renders into any device context as it does on the screen.
  virtual void PaintContent(HDC dc);
  void ReleaseHandle();

  void Dispatch(TMessage& message) override;

 private:
  void EraseBackground(HDC dc);
  // WM_PRINT and WM_PRINTCLIENT: the parts that `flags` (PRF_...) name, into `dc`.
  void Print(HDC dc, LPARAM flags);

  TColor color_ = RgbColor(255, 255, 225);  // 14811135
};

}  // namespace ui
