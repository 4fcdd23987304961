#include "ui/controls.h"

#include <commctrl.h>

#include "core/text.h"
#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/form.h"
#include "ui/handle.h"
#include "ui/text_convert.h"
#include "ui/window.h"

namespace ui {

// Controls are hooked by replacing their window procedure, with the object in GWLP_USERDATA
// (which the stock classes leave to the application). Both are read from the window itself; the
// comctl32 subclass chain and window properties ask the window server on every message under
// Wine, which made adding rows many times slower (BENCHMARKS.md).

TWinControl::~TWinControl() {
  if (handle_ != nullptr) {
    ClearAnnotations();
    Unhook();
    ::DestroyWindow(handle_);
    handle_ = nullptr;
  }
}

TWinControl* TWinControl::FromHandle(HWND window) {
  if (window == nullptr || ::GetWindowLongPtrW(window, GWLP_WNDPROC) !=
                               reinterpret_cast<LONG_PTR>(&TWinControl::ControlProc))
    return nullptr;
  return reinterpret_cast<TWinControl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

// A screen reader's annotations name the window's handle, which the system may give to another
// window once this one is gone.
void TWinControl::ClearAnnotations() {
  if (parent_ != nullptr && parent_->Owner() != nullptr)
    parent_->Owner()->Accessibility().Clear(handle_);
}

// Only our own procedure is taken out. One installed over it later (another subclass) stays in
// place and still calls ControlProc, which then finds no object and hands the message on.
void TWinControl::Unhook() {
  if (::GetWindowLongPtrW(handle_, GWLP_WNDPROC) ==
      reinterpret_cast<LONG_PTR>(&TWinControl::ControlProc))
    ::SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(originalProc_));
  ::SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
}

void TWinControl::CreateHandle(TForm& parent, int id) {
  parent_ = &parent;
  const CreateParams params = Params();
  DWORD style = params.style | WS_CHILD | WS_VISIBLE;
  if (TabOrder >= 0) style |= WS_TABSTOP;
  handle_ =
      ::CreateWindowExW(params.exStyle | WS_EX_NOPARENTNOTIFY, params.className, L"", style, 0, 0,
                        0, 0, parent.Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        ::GetModuleHandleW(nullptr), nullptr);
  if (handle_ == nullptr) throw Exception(u"Error creating window");
  ::SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  originalProc_ = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
      handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWinControl::ControlProc)));
  AfterCreate();
}

int TWinControl::Dpi() const { return parent_ != nullptr ? parent_->Dpi() : WindowDpi(nullptr); }

HFONT TWinControl::CurrentFont() const {
  if (parent_ == nullptr) return nullptr;
  return parent_->Fonts().Get(ParentFont ? parent_->Font : Font, parent_->Dpi());
}

void TWinControl::UpdateBounds(int dpi) {
  if (handle_ == nullptr) return;
  ::SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(CurrentFont()), FALSE);
  const SIZE size = SizeAt(dpi);
  ::SetWindowPos(handle_, nullptr, Scale(Left, dpi), Scale(Top, dpi), size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  ::InvalidateRect(handle_, nullptr, TRUE);
}

SIZE TWinControl::SizeAt(int dpi) { return SIZE{Scale(Width, dpi), Scale(Height, dpi)}; }

void TWinControl::FontChanged() { UpdateBounds(Dpi()); }

std::u16string TWinControl::Caption() const {
  return handle_ != nullptr ? WindowText(handle_) : std::u16string();
}

void TWinControl::SetCaption(std::u16string_view text) {
  if (handle_ == nullptr) return;
  ::SetWindowTextW(handle_, Wide(std::u16string(text)));
  CaptionChanged();
}

LRESULT TWinControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) const {
  return ::CallWindowProcW(originalProc_, handle_, msg, wParam, lParam);
}

void TWinControl::DoClick() {
  if (OnClick) OnClick(this);
}

void TWinControl::Click() { DoClick(); }

void TWinControl::HandleCommand(WORD notification) {
  if (notification == BN_CLICKED) DoClick();
}

HBRUSH TWinControl::HandleColor(HDC dc) {
  // Check boxes and other statics sit on the form's colour, their captions in its text colour.
  ::SetTextColor(dc, parent_->Font.Color);
  ::SetBkColor(dc, parent_->Color());
  return parent_->ColorBrush();
}

LRESULT CALLBACK TWinControl::ControlProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TWinControl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) {
    // The object is gone while a procedure installed over ours still calls us. What we replaced
    // was the class's own procedure: the hook is made right after the window.
    const auto classProc = reinterpret_cast<WNDPROC>(::GetClassLongPtrW(window, GCLP_WNDPROC));
    return ::CallWindowProcW(classProc, window, msg, wParam, lParam);
  }
  const WNDPROC original = self->originalProc_;
  try {
    switch (msg) {
      case WM_MOUSEMOVE:
        if (self->OnMouseMove) {
          TShiftState shift = static_cast<TShiftState>(wParam);
          self->OnMouseMove(self, shift, static_cast<short>(LOWORD(lParam)),
                            static_cast<short>(HIWORD(lParam)));
        }
        break;
      case WM_DESTROY:
        // Destroyed with its form, before the object goes.
        self->ClearAnnotations();
        break;
      case WM_NCDESTROY:
        self->Unhook();
        self->handle_ = nullptr;
        return ::CallWindowProcW(original, window, msg, wParam, lParam);
      default:
        if (const std::optional<LRESULT> answer = self->Answer(msg, wParam, lParam)) return *answer;
        self->Observe(msg, wParam, lParam);
        break;
    }
  } catch (...) {
    TApplication::HandleCurrentException(msg);
  }
  return ::CallWindowProcW(original, window, msg, wParam, lParam);
}

// --- kinds -------------------------------------------------------------------------------------

TWinControl::CreateParams TButton::Params() const { return {WC_BUTTONW, BS_PUSHBUTTON, 0}; }

void TButton::Click() { ::SendMessageW(handle_, BM_CLICK, 0, 0); }

TWinControl::CreateParams TCheckBox::Params() const { return {WC_BUTTONW, BS_AUTOCHECKBOX, 0}; }

bool TCheckBox::Checked() const {
  return handle_ != nullptr && ::SendMessageW(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked) {
  if (handle_ != nullptr)
    ::SendMessageW(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

TWinControl::CreateParams TEdit::Params() const {
  return {WC_EDITW, ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE};
}

TWinControl::CreateParams TMemo::Params() const {
  return {WC_EDITW, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | ES_LEFT,
          WS_EX_CLIENTEDGE};
}

std::optional<LRESULT> TMemo::Answer(UINT msg, WPARAM wParam, LPARAM) {
  // The stock control posts WM_CLOSE to its parent for the key and the character alike.
  if ((msg == WM_KEYDOWN || msg == WM_CHAR) && wParam == VK_ESCAPE) return 0;
  return std::nullopt;
}

std::vector<std::u16string> TMemoLines::Lines() const {
  return spisator::core::SplitLines(memo_.Caption());
}

// --- label -------------------------------------------------------------------------------------

TWinControl::CreateParams TLabel::Params() const {
  // SS_NOTIFY lets the label see the mouse, for its hint. The caption is a path, shown as it is:
  // '&' is a character of it, not an accelerator mark. The label does not paint over the
  // controls above it.
  return {WC_STATICW, SS_LEFT | SS_NOTIFY | SS_NOPREFIX | WS_CLIPSIBLINGS, 0};
}

SIZE TLabel::Measured() const {
  return MeasureText(parent_ != nullptr ? CurrentFont() : nullptr, Caption(),
                     DT_EXPANDTABS | DT_LEFT | DT_NOPREFIX);
}

// The label takes the size of its caption in its font at the parent's DPI.
SIZE TLabel::SizeAt(int) { return Measured(); }

// A new caption resizes the label to fit it.
void TLabel::CaptionChanged() { UpdateBounds(Dpi()); }

HBRUSH TLabel::HandleColor(HDC dc) {
  ::SetTextColor(dc, ParentFont ? parent_->Font.Color : Font.Color);
  ::SetBkMode(dc, TRANSPARENT);
  return parent_->ColorBrush();
}

// --- bevel -------------------------------------------------------------------------------------

TWinControl::CreateParams TBevel::Params() const {
  return {WC_STATICW,
          static_cast<DWORD>(Shape == TBevelShape::HorizontalLine ? SS_ETCHEDHORZ : SS_ETCHEDVERT),
          0};
}

// --- combo box ---------------------------------------------------------------------------------

TWinControl::CreateParams TComboBox::Params() const {
  return {WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL, 0};
}

void TComboBox::AddItems(std::span<const std::u16string_view> items) {
  if (handle_ == nullptr) return;
  for (const std::u16string_view item : items)
    ::SendMessageW(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(std::u16string(item))));
  UpdateBounds(Dpi());
}

int TComboBox::ItemCount() const {
  if (handle_ == nullptr) return 0;
  return static_cast<int>(::SendMessageW(handle_, CB_GETCOUNT, 0, 0));
}

int TComboBox::ItemIndex() const {
  if (handle_ == nullptr) return -1;
  return static_cast<int>(::SendMessageW(handle_, CB_GETCURSEL, 0, 0));
}

void TComboBox::SetItemIndex(int index) {
  if (handle_ != nullptr) ::SendMessageW(handle_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The window height of a drop-down list includes its list: room for every item.
SIZE TComboBox::SizeAt(int dpi) {
  return SIZE{Scale(Width, dpi), Scale(Height + 16 * ItemCount(), dpi)};
}

}  // namespace ui
