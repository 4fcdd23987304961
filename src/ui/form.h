// A top-level form: a fixed-size window with a caption, a colour and a font, holding child
// controls in a tab order, with dialog-style keyboard navigation and a close query.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/controls.h"
#include "ui/font.h"
#include "ui/handle.h"
#include "ui/window.h"

namespace ui {

class TApplication;

class TForm : public Window {
 public:
  explicit TForm(TApplication* owner);
  ~TForm() override;

  TApplication* Owner() const { return owner_; }

  std::u16string Caption() const;
  void SetCaption(std::u16string_view caption);

  // Screen position of the window's top-left corner, in pixels.
  int Left() const;
  void SetLeft(int left);
  int Top() const;
  void SetTop(int top);
  // Size of the client area in pixels at the window's DPI.
  int ClientWidth() const;
  int ClientHeight() const;
  // Sets the client area from a size in pixels at 96 DPI, scaled to the window's DPI.
  void SetDesignClientSize(int width, int height);
  // The outer size of the window with that client area at `dpi`.
  SIZE FrameSize(int dpi) const;
  // Moves the window so that its whole frame lies in the work area of the monitor it is on.
  void MoveIntoWorkArea();

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  HBRUSH ColorBrush() const { return brush_.get(); }

  TFont Font;
  // Lays the controls out again at the window's DPI, with their fonts.
  void FontChanged();
  FontCache& Fonts() { return fonts_; }
  int Dpi() const { return dpi_; }

  TNotifyEvent OnCreate;
  TCloseQueryEvent OnCloseQuery;
  // Items dropped on the form from a file manager, by their full paths. Setting it makes the
  // form accept dropped files.
  TDropFilesEvent OnDropFiles;
  void AcceptDroppedFiles();

  // Adds a control created from the form's table; its handle is made at once.
  void InsertControl(TWinControl& control);
  // Orders the child windows by TabOrder, so Tab and Shift+Tab follow it, and puts the labels
  // beneath the other controls.
  void ApplyTabOrder();

  void Show();
  void Close();
  // Runs the close query; true when the form may close.
  bool CloseQuery();
  // Why the end of the session waits while the close query asks (empty: it gives no reason).
  // Windows shows it on its "apps preventing shutdown" page, which covers a question that holds the
  // end for more than 5 s.
  std::u16string ShutdownBlockReason;
  // The system's ShutdownBlockReasonCreate and ShutdownBlockReasonDestroy; tests put recorders in
  // their place.
  struct ShutdownBlockCalls {
    std::function<BOOL(HWND, LPCWSTR)> Create = &::ShutdownBlockReasonCreate;
    std::function<BOOL(HWND)> Destroy = &::ShutdownBlockReasonDestroy;
  };
  ShutdownBlockCalls ShutdownBlock;
  // Called once right after construction; raises OnCreate.
  void AfterConstruction();

  void Dispatch(TMessage& message) override;
  // Sees each message for the form or one of its controls before the message loop's keyboard
  // handling does; true when it was handled and goes no further.
  virtual bool PreTranslateMessage(const MSG&) { return false; }

 private:
  // The messages the form handles, their parameters unpacked by Dispatch.
  void OnCommand(WORD id, WORD code, HWND from);
  bool OnDrawItem(const DRAWITEMSTRUCT& item);
  void OnMeasureItem(MEASUREITEMSTRUCT& item);
  HBRUSH OnCtlColor(HDC dc, HWND from);  // nullptr: not one of the form's controls
  void OnEraseBackground(HDC dc);
  // The close query of an end of the session that is not critical, with the reason given.
  bool QueryEndSession();
  void OnEndSession(bool ending);
  void OnSysColorChange(WPARAM w, LPARAM l);
  void OnDestroy();
  void OnActivate(WORD state, bool minimized);
  void OnSize(WPARAM kind);
  // Gives the focus back to the control that had it when the form was last deactivated (the next
  // tab stop after it if it is disabled now), else to the first one in the tab order.
  void RestoreFocus();
  void OnNextDlgCtl(WPARAM target, bool isHandle);
  void OnDropped(HDROP drop);
  void OnDpiChanged(int dpi, const RECT& suggested);
  void OnLosingInput();
  TWinControl* ControlOfId(UINT id) const;

  TApplication* owner_;
  std::vector<TWinControl*> controls_;
  TColor color_ = 0;
  UniqueBrush brush_;
  FontCache fonts_;
  int dpi_ = kDesignDpi;
  SIZE designClient_{0, 0};
  HWND lastFocus_ = nullptr;
  bool focusPending_ = false;  // activated while minimised; RestoreFocus waits for the restore
};

}  // namespace ui
