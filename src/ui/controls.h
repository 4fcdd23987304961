// The control kinds of a form, each a real Win32 control (BUTTON, EDIT, LISTBOX, COMBOBOX, STATIC)
// with its window procedure hooked, so keyboard, screen readers and automation see stock controls.
// The design properties (bounds, tab order, hint, font) may be set before the handle exists; what
// the control itself holds (caption, check state, items, selection) lives only in the control: it
// is read from it and written to it, once the form has made the handle from its table.
#pragma once

#include <windows.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/font.h"
#include "ui/types.h"

namespace ui {

class TForm;
class TCanvas;

class TWinControl : public TObject {
 public:
  ~TWinControl() override;

  HWND Handle() const { return handle_; }
  static TWinControl* FromHandle(HWND window);

  // Position and size in pixels at 96 DPI; the form scales them to the window's DPI.
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int TabOrder = -1;  // -1: the control takes no focus from Tab
  bool ShowHint = false;
  std::u16string Hint;

  // The control's text, read from and written to the control itself.
  std::u16string Caption() const;
  void SetCaption(std::u16string_view text);
  // Whether the control takes input, read from and written to the control itself.
  bool Enabled() const { return ::IsWindowEnabled(handle_) != FALSE; }
  void SetEnabled(bool enabled) { ::EnableWindow(handle_, enabled ? TRUE : FALSE); }

  // The control's own font; without one it takes its form's.
  bool ParentFont = true;
  TFont Font;
  void FontChanged();

  TNotifyEvent OnClick;
  TMouseMoveEvent OnMouseMove;

  // Creates the window as a child of `parent` with control id `id`.
  void CreateHandle(TForm& parent, int id);
  // Moves the window to its design rectangle at the parent's current DPI and sets its font.
  virtual void UpdateBounds(int dpi);
  // The DPI the control is laid out at: its form's.
  int Dpi() const;
  // Clicks the control: raises OnClick; a button is clicked as the user would click it.
  virtual void Click();
  // Hands a message straight to the control's own window procedure, as SendMessage to a window
  // of this thread would, without the dispatch around it.
  LRESULT Perform(UINT msg, WPARAM wParam, LPARAM lParam) const;

  // Messages that the parent receives on behalf of this control.
  virtual void HandleCommand(WORD notification);
  virtual bool HandleDrawItem(const DRAWITEMSTRUCT&) { return false; }
  // An owner-drawn control gives the height of its items; it may come before Handle() is set.
  virtual void HandleMeasureItem(MEASUREITEMSTRUCT&) {}
  virtual HBRUSH HandleColor(HDC dc);

 protected:
  TWinControl() = default;
  struct CreateParams {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
  };
  virtual CreateParams Params() const = 0;
  virtual void AfterCreate() {}
  // The window's size in pixels at `dpi`: the design size scaled, unless the kind sizes itself.
  virtual SIZE SizeAt(int dpi);
  // Sees every message that reaches the control from outside, before the control does.
  virtual void Observe(UINT, WPARAM, LPARAM) {}
  // The control's own answer to a message that its stock procedure must not handle; nothing for
  // every other message, which the stock procedure then gets.
  virtual std::optional<LRESULT> Answer(UINT, WPARAM, LPARAM) { return std::nullopt; }
  virtual void CaptionChanged() {}
  // Raises OnClick, for the control's own notification of a click.
  void DoClick();
  HFONT CurrentFont() const;

  HWND handle_ = nullptr;
  TForm* parent_ = nullptr;

 private:
  static LRESULT CALLBACK ControlProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  void Unhook();
  void ClearAnnotations();
  WNDPROC originalProc_ = nullptr;
};

class TButton final : public TWinControl {
 public:
  // Sends BM_CLICK, as a click of the mouse: the button's BN_CLICKED comes back through the form's
  // WM_COMMAND and raises OnClick; a disabled button does nothing.
  void Click() override;

 protected:
  CreateParams Params() const override;
};

class TCheckBox final : public TWinControl {
 public:
  // The check state, read from and written to the control itself.
  bool Checked() const;
  void SetChecked(bool checked);

 protected:
  CreateParams Params() const override;
};

class TEdit : public TWinControl {
 protected:
  CreateParams Params() const override;
};

// The lines of a memo as the user sees them: no lines when empty, and an empty line after the
// last line break does not count.
class TMemoLines final {
 public:
  explicit TMemoLines(const TWinControl& memo) : memo_(memo) {}
  TMemoLines(const TMemoLines&) = delete;
  TMemoLines& operator=(const TMemoLines&) = delete;
  int Count() const { return static_cast<int>(Lines().size()); }
  std::vector<std::u16string> Lines() const;

 private:
  const TWinControl& memo_;
};

class TMemo final : public TEdit {
 public:
  TMemo() : Lines(*this) {}
  TMemoLines Lines;

 protected:
  CreateParams Params() const override;
  // A multi-line edit on a dialog-like form closes it on Esc; here Esc does nothing.
  std::optional<LRESULT> Answer(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class TLabel final : public TWinControl {
 public:
  // The label's width and height follow its caption in its font, like a sizing label: the size
  // its caption measures now.
  int MeasuredWidth() const { return Measured().cx; }
  int MeasuredHeight() const { return Measured().cy; }
  HBRUSH HandleColor(HDC dc) override;

 protected:
  CreateParams Params() const override;
  SIZE SizeAt(int dpi) override;
  void CaptionChanged() override;

 private:
  SIZE Measured() const;
};

enum class TBevelShape { HorizontalLine, VerticalLine };

class TBevel final : public TWinControl {
 public:
  TBevelShape Shape = TBevelShape::HorizontalLine;

 protected:
  CreateParams Params() const override;
};

class TComboBox final : public TWinControl {
 public:
  // Appends the items to the control's list; the drop-down grows to hold them all.
  void AddItems(std::span<const std::u16string_view> items);
  int ItemCount() const;
  // The chosen item, read from and written to the control itself; -1: none.
  int ItemIndex() const;
  void SetItemIndex(int index);

 protected:
  CreateParams Params() const override;
  SIZE SizeAt(int dpi) override;
};

}  // namespace ui
