#include "ui/form.h"

#include <shellapi.h>

#include <algorithm>

#include "core/scope_exit.h"
#include "ui/application.h"
#include "ui/text_convert.h"

namespace ui {

namespace {

constexpr DWORD kFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;
constexpr wchar_t kFormClass[] = L"SpisatorForm";
// WM_COPYGLOBALDATA, which the shell's drag and drop sends along with WM_DROPFILES.
constexpr UINT kCopyGlobalData = 0x0049;
// The control ids, in the order the controls are inserted.
constexpr int kFirstControlId = 101;

}  // namespace

TForm::TForm(TApplication* owner) : owner_(owner) {
  Font.Name = u"Tahoma";
  Font.SetHeight(-11);
  CreateHandle(kFormClass, 0, kFormStyle, kFormExStyle, L"", RECT{0, 0, 100, 100}, nullptr);
  dpi_ = WindowDpi(Handle());
  SetColor(::GetSysColor(COLOR_BTNFACE));
}

TForm::~TForm() = default;

std::u16string TForm::Caption() const { return WindowText(Handle()); }

void TForm::SetCaption(std::u16string_view caption) {
  std::u16string text(caption);
  ::SetWindowTextW(Handle(), Wide(text));
}

int TForm::Left() const {
  RECT r{};
  ::GetWindowRect(Handle(), &r);
  return r.left;
}

int TForm::Top() const {
  RECT r{};
  ::GetWindowRect(Handle(), &r);
  return r.top;
}

void TForm::SetLeft(int left) {
  ::SetWindowPos(Handle(), nullptr, left, Top(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetTop(int top) {
  ::SetWindowPos(Handle(), nullptr, Left(), top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int TForm::ClientWidth() const {
  RECT r{};
  ::GetClientRect(Handle(), &r);
  return r.right;
}

int TForm::ClientHeight() const {
  RECT r{};
  ::GetClientRect(Handle(), &r);
  return r.bottom;
}

void TForm::SetDesignClientSize(int width, int height) {
  designClient_ = SIZE{width, height};
  const SIZE frame = FrameSize(dpi_);
  ::SetWindowPos(Handle(), nullptr, 0, 0, frame.cx, frame.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE TForm::FrameSize(int dpi) const {
  RECT r{0, 0, Scale(designClient_.cx, dpi), Scale(designClient_.cy, dpi)};
  ::AdjustWindowRectExForDpi(&r, kFormStyle, FALSE, kFormExStyle, static_cast<UINT>(dpi));
  return SIZE{r.right - r.left, r.bottom - r.top};
}

void TForm::MoveIntoWorkArea() {
  RECT frame{};
  ::GetWindowRect(Handle(), &frame);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!::GetMonitorInfoW(::MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT placed = MoveInside(frame, monitor.rcWork);
  if (placed.left != frame.left || placed.top != frame.top)
    ::SetWindowPos(Handle(), nullptr, placed.left, placed.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetColor(TColor color) {
  color_ = color;
  brush_.reset(::CreateSolidBrush(color));
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

void TForm::FontChanged() {
  for (TWinControl* control : controls_) control->UpdateBounds(dpi_);
}

void TForm::InsertControl(TWinControl& control) {
  controls_.push_back(&control);
  control.CreateHandle(*this, kFirstControlId + static_cast<int>(controls_.size()) - 1);
  control.UpdateBounds(dpi_);
}

// By the id InsertControl gave: a control asks for its item height while it is being made, before
// its handle is known.
TWinControl* TForm::ControlOfId(UINT id) const {
  if (id < static_cast<UINT>(kFirstControlId)) return nullptr;
  const std::size_t index = id - static_cast<UINT>(kFirstControlId);
  return index < controls_.size() ? controls_[index] : nullptr;
}

void TForm::ApplyTabOrder() {
  std::vector<TWinControl*> order;
  for (TWinControl* control : controls_)
    if (control->TabOrder >= 0) order.push_back(control);
  std::stable_sort(order.begin(), order.end(), [](const TWinControl* a, const TWinControl* b) {
    return a->TabOrder < b->TabOrder;
  });
  HWND after = HWND_TOP;
  for (TWinControl* control : order) {
    ::SetWindowPos(control->Handle(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = control->Handle();
  }
  // A label lies beneath every other control: where its caption reaches one, it is clipped by it.
  for (TWinControl* control : controls_)
    if (dynamic_cast<TLabel*>(control) != nullptr)
      ::SetWindowPos(control->Handle(), HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::AcceptDroppedFiles() {
  ::DragAcceptFiles(Handle(), TRUE);
  // Run as administrator, the window would not get what Explorer, at a lower integrity level,
  // sends for a drop: the drop itself and the two messages the shell's drag and drop uses.
  for (const UINT msg : {UINT{WM_DROPFILES}, UINT{WM_COPYDATA}, kCopyGlobalData})
    ::ChangeWindowMessageFilterEx(Handle(), msg, MSGFLT_ALLOW, nullptr);
}

void TForm::OnDropped(HDROP drop) {
  std::vector<std::u16string> paths;
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
    std::u16string path(length + 1, u'\0');
    ::DragQueryFileW(drop, i, reinterpret_cast<wchar_t*>(path.data()), length + 1);
    path.resize(length);
    paths.push_back(std::move(path));
  }
  ::DragFinish(drop);
  if (OnDropFiles) OnDropFiles(this, paths);
}

void TForm::Show() {
  ::ShowWindow(Handle(), SW_SHOWNORMAL);
  ::UpdateWindow(Handle());
}

void TForm::Close() { ::SendMessageW(Handle(), WM_CLOSE, 0, 0); }

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::AfterConstruction() {
  if (OnCreate) OnCreate(this);
}

void TForm::OnDpiChanged(int dpi, const RECT& suggested) {
  dpi_ = dpi;
  ::SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (designClient_.cx > 0) SetDesignClientSize(designClient_.cx, designClient_.cy);
  // The controls take fonts of the new size before the old ones go.
  FontCache old;
  std::swap(old, fonts_);
  FontChanged();
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

void TForm::OnActivate(WORD state, bool minimized) {
  if (state == WA_INACTIVE) {
    HWND focus = ::GetFocus();
    if (focus != nullptr && ::IsChild(Handle(), focus)) lastFocus_ = focus;
    return;
  }
  // A window activated while minimised shows no control to take the focus: it goes back when
  // the window is restored.
  focusPending_ = minimized;
  if (!minimized) RestoreFocus();
}

void TForm::RestoreFocus() {
  HWND target = lastFocus_ != nullptr && ::IsWindow(lastFocus_) ? lastFocus_ : nullptr;
  // A control disabled meanwhile takes no keys, Esc and Tab included: the next tab stop does.
  if (target != nullptr && !::IsWindowEnabled(target))
    target = ::GetNextDlgTabItem(Handle(), target, FALSE);
  if (target == nullptr) target = ::GetNextDlgTabItem(Handle(), nullptr, FALSE);
  if (target != nullptr) ::SetFocus(target);
}

void TForm::OnSize(WPARAM kind) {
  if (!focusPending_ || kind != SIZE_RESTORED) return;
  focusPending_ = false;
  HWND focus = ::GetFocus();
  if (::GetActiveWindow() == Handle() && (focus == nullptr || !::IsChild(Handle(), focus)))
    RestoreFocus();
}

void TForm::OnCommand(WORD id, WORD code, HWND from) {
  if (from != nullptr) {
    if (TWinControl* control = TWinControl::FromHandle(from)) control->HandleCommand(code);
    return;
  }
  // Enter in a form without a default button: press the button that has the focus.
  if (id == IDOK) {
    TWinControl* focused = TWinControl::FromHandle(::GetFocus());
    if (dynamic_cast<TButton*>(focused) != nullptr) focused->Click();
  }
}

bool TForm::OnDrawItem(const DRAWITEMSTRUCT& item) {
  TWinControl* control = TWinControl::FromHandle(item.hwndItem);
  return control != nullptr && control->HandleDrawItem(item);
}

void TForm::OnMeasureItem(MEASUREITEMSTRUCT& item) {
  if (TWinControl* control = ControlOfId(item.CtlID)) control->HandleMeasureItem(item);
}

HBRUSH TForm::OnCtlColor(HDC dc, HWND from) {
  TWinControl* control = TWinControl::FromHandle(from);
  return control != nullptr ? control->HandleColor(dc) : nullptr;
}

void TForm::OnEraseBackground(HDC dc) {
  RECT r{};
  ::GetClientRect(Handle(), &r);
  ::FillRect(dc, &r, brush_.get());
}

bool TForm::QueryEndSession() {
  const bool blocking =
      !ShutdownBlockReason.empty() && ShutdownBlock.Create(Handle(), Wide(ShutdownBlockReason));
  const spisator::core::ScopeExit unblock([&] {
    if (blocking) ShutdownBlock.Destroy(Handle());
  });
  return CloseQuery();
}

// The common controls take the system's new colours only from the message their top-level
// window passes on to them.
void TForm::OnSysColorChange(WPARAM w, LPARAM l) {
  for (TWinControl* control : controls_)
    if (control->Handle() != nullptr) ::SendMessageW(control->Handle(), WM_SYSCOLORCHANGE, w, l);
}

void TForm::OnEndSession(bool ending) {
  if (ending && owner_ != nullptr) owner_->Terminate();
}

void TForm::OnDestroy() {
  if (owner_ != nullptr && owner_->MainForm() == this) ::PostQuitMessage(0);
}

// Multi-line edits ask for the next control this way when Tab is pressed in them.
void TForm::OnNextDlgCtl(WPARAM target, bool isHandle) {
  HWND next = isHandle ? reinterpret_cast<HWND>(target)
                       : ::GetNextDlgTabItem(Handle(), ::GetFocus(), target != 0);
  if (next != nullptr) ::SetFocus(next);
}

// A modal box or dialog disables the window; another program takes the foreground. No hint stays
// over either.
void TForm::OnLosingInput() {
  if (owner_ != nullptr) owner_->Hints().Hide();
}

void TForm::Dispatch(TMessage& message) {
  const WPARAM w = message.WParam;
  const LPARAM l = message.LParam;
  switch (message.Msg) {
    case WM_COMMAND:
      OnCommand(LOWORD(w), HIWORD(w), reinterpret_cast<HWND>(l));
      return;
    case WM_DRAWITEM:
      message.Result = OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(l)) ? TRUE : FALSE;
      return;
    case WM_MEASUREITEM:
      OnMeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(l));
      message.Result = TRUE;
      return;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (HBRUSH brush = OnCtlColor(reinterpret_cast<HDC>(w), reinterpret_cast<HWND>(l))) {
        message.Result = reinterpret_cast<LRESULT>(brush);
        return;
      }
      break;
    case WM_ERASEBKGND:
      OnEraseBackground(reinterpret_cast<HDC>(w));
      message.Result = 1;
      return;
    case WM_CLOSE:
      if (CloseQuery()) ::DestroyWindow(Handle());
      return;
    case WM_QUERYENDSESSION:
      // A critical end (the battery runs out, the system must stop) ends the program whatever it
      // answers, and the box would be hidden by the shutdown screen: nothing is asked.
      message.Result = (l & ENDSESSION_CRITICAL) != 0 || QueryEndSession() ? TRUE : FALSE;
      return;
    case WM_SYSCOLORCHANGE:
      OnSysColorChange(w, l);
      break;
    case WM_ENDSESSION:
      OnEndSession(w != 0);
      return;
    case WM_DESTROY:
      OnDestroy();
      return;
    case WM_ACTIVATE:
      OnActivate(LOWORD(w), HIWORD(w) != 0);
      return;
    case WM_SIZE:
      OnSize(w);
      break;
    case WM_NEXTDLGCTL:
      OnNextDlgCtl(w, l != 0);
      return;
    case WM_DROPFILES:
      OnDropped(reinterpret_cast<HDROP>(w));
      return;
    case WM_GETDPISCALEDSIZE:
      // The frame for the new DPI is exactly the one the form takes there, so the rectangle that
      // WM_DPICHANGED suggests is final and the window stays under the pointer.
      if (designClient_.cx > 0) {
        *reinterpret_cast<SIZE*>(l) = FrameSize(static_cast<int>(w));
        message.Result = TRUE;
        return;
      }
      break;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(w), *reinterpret_cast<const RECT*>(l));
      return;
    case kShowDeferredError:
      if (owner_ != nullptr) owner_->ShowDeferredError();
      return;
    case WM_ENABLE:
    case WM_ACTIVATEAPP:
      if (w == FALSE) OnLosingInput();
      break;
    default:
      break;
  }
  DefaultHandler(message);
}

}  // namespace ui
