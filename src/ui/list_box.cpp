#include "ui/list_box.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "core/join.h"
#include "core/scope_exit.h"
#include "ui/exception.h"
#include "ui/form.h"
#include "ui/handle.h"
#include "ui/text_convert.h"

namespace ui {

// --- rows --------------------------------------------------------------------------------------

// Rows are read and added a million times in a run: straight through the list's own procedure.

int TListBoxStrings::Count() const { return static_cast<int>(list_.Perform(LB_GETCOUNT, 0, 0)); }

std::optional<std::u16string_view> TListBoxStrings::TryRead(int index,
                                                            std::u16string& buffer) const {
  std::size_t room = list_.longestRow_;
  if (!list_.lengthsKnown_) {
    const LRESULT length = list_.Perform(LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR) return std::nullopt;
    room = static_cast<std::size_t>(length);
  }
  // The buffer keeps the size of the longest row, so reading many rows fills it only once.
  if (buffer.size() < room + 1) buffer.resize(room + 1);
  const LRESULT copied = list_.Perform(LB_GETTEXT, static_cast<WPARAM>(index),
                                       reinterpret_cast<LPARAM>(buffer.data()));
  if (copied == LB_ERR) return std::nullopt;
  return std::u16string_view(buffer.data(), static_cast<std::size_t>(copied));
}

std::u16string_view TListBoxStrings::Read(int index, std::u16string& buffer) const {
  const std::optional<std::u16string_view> row = TryRead(index, buffer);
  if (!row) throw Exception(u"List index out of bounds");
  return *row;
}

std::u16string TListBoxStrings::Get(int index) const {
  std::u16string buffer;
  return std::u16string(Read(index, buffer));
}

void TListBoxStrings::Add(std::u16string_view text) {
  // The row with its terminating null, in a buffer that keeps its size from row to row.
  addBuffer_.assign(text);
  list_.RowAdded(addBuffer_.size());
  const LRESULT added = list_.Perform(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(addBuffer_)));
  if (added == LB_ERR || added == LB_ERRSPACE) throw Exception(u"Out of memory while adding a row");
}

// Every row followed by CR LF, the text allocated once.
std::u16string TListBoxStrings::Text() const {
  const auto count = static_cast<std::size_t>(std::max(Count(), 0));
  std::u16string row;
  return spisator::core::JoinRowsAsLines(
      count, [&](std::size_t i) { return Read(static_cast<int>(i), row); },
      list_.textLength_ + 2 * count);
}

void TListBoxStrings::Clear() { ::SendMessageW(list_.Handle(), LB_RESETCONTENT, 0, 0); }

void TListBox::RowAdded(std::size_t length) {
  longestRow_ = std::max(longestRow_, length);
  textLength_ += length;
}

// Rows may also come from outside (another program's LB_ADDSTRING): every one is counted.
void TListBox::Observe(UINT msg, WPARAM, LPARAM lParam) {
  switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
      if (lParam != 0)
        RowAdded(std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(lParam)));
      break;
    case LB_DIR:
    case LB_ADDFILE:
      lengthsKnown_ = false;
      break;
    case LB_RESETCONTENT:
      longestRow_ = 0;
      textLength_ = 0;
      lengthsKnown_ = true;
      break;
    default:
      break;
  }
}

// --- scrolling ---------------------------------------------------------------------------------

std::optional<LRESULT> TListBox::Answer(UINT msg, WPARAM wParam, LPARAM) {
  if (msg != WM_VSCROLL || (LOWORD(wParam) != SB_THUMBTRACK && LOWORD(wParam) != SB_THUMBPOSITION))
    return std::nullopt;
  // The bar keeps the whole position of the thumb. A position that the message names and that is
  // not the bar's (another program scrolling the list) is taken as the message gives it.
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_TRACKPOS;
  if (!::GetScrollInfo(handle_, SB_VERT, &info) || LOWORD(info.nTrackPos) != HIWORD(wParam))
    return std::nullopt;
  Perform(LB_SETTOPINDEX, static_cast<WPARAM>(info.nTrackPos), 0);
  return 0;
}

// --- control -----------------------------------------------------------------------------------

TWinControl::CreateParams TListBox::Params() const {
  return {WC_LISTBOXW,
          LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL,
          WS_EX_CLIENTEDGE};
}

void TListBox::AfterCreate() { SetItemHeight(itemHeight_); }

int TListBox::ScaledItemHeight() const { return Scale(itemHeight_, Dpi()); }

void TListBox::SetItemHeight(int height) {
  itemHeight_ = height;
  if (handle_ != nullptr)
    ::SendMessageW(handle_, LB_SETITEMHEIGHT, 0, MAKELPARAM(ScaledItemHeight(), 0));
}

void TListBox::UpdateBounds(int dpi) {
  TWinControl::UpdateBounds(dpi);
  SetItemHeight(itemHeight_);
}

int TListBox::ItemIndex() const {
  return static_cast<int>(::SendMessageW(handle_, LB_GETCURSEL, 0, 0));
}

void TListBox::SetItemIndex(int index) {
  ::SendMessageW(handle_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void TListBox::BeginUpdate() {
  if (updateCount_++ == 0) ::SendMessageW(handle_, WM_SETREDRAW, FALSE, 0);
}

void TListBox::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0) {
    ::SendMessageW(handle_, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(handle_, nullptr, TRUE);
  }
}

void TListBox::EndAppend(int firstNew) {
  if (updateCount_ == 0 || --updateCount_ > 0) return;
  ::SendMessageW(handle_, WM_SETREDRAW, TRUE, 0);
  RECT row{};
  RECT client{};
  if (::SendMessageW(handle_, LB_GETITEMRECT, static_cast<WPARAM>(firstNew),
                     reinterpret_cast<LPARAM>(&row)) == LB_ERR ||
      !::GetClientRect(handle_, &client) || row.top >= client.bottom)
    return;
  row.bottom = client.bottom;
  ::InvalidateRect(handle_, &row, TRUE);
}

void TListBox::RemoveLastRows(int count) {
  int rows = Items.Count();
  for (; count > 0 && rows > 0; --count) Perform(LB_DELETESTRING, static_cast<WPARAM>(--rows), 0);
  // An empty list starts its row lengths afresh.
  if (rows == 0) Items.Clear();
}

void TListBox::Reserve(int count, std::size_t bytes) {
  ::SendMessageW(handle_, LB_INITSTORAGE, static_cast<WPARAM>(count), static_cast<LPARAM>(bytes));
}

void TListBox::HandleCommand(WORD notification) {
  if (notification == LBN_SELCHANGE) DoClick();
}

void TListBox::PaintItem(HDC dc, int index, const TRect& rect, unsigned state) {
  // The list paints its other rows, and its focus and empty area, with the same device context.
  SavedDc saved(dc);
  TCanvas canvas(dc, parent_->Fonts(), Dpi());
  // Every row starts from the list's own font and colour; a selected row from the system's
  // highlight colours.
  canvas.Font = ParentFont ? parent_->Font : Font;
  canvas.Font.Color = ::GetSysColor(COLOR_WINDOWTEXT);
  canvas.Brush.Color = Color();
  if (state & odSelected) {
    canvas.Brush.Color = ::GetSysColor(COLOR_HIGHLIGHT);
    canvas.Font.Color = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  if (index >= 0 && OnDrawItem) {
    canvas_ = &canvas;
    const spisator::core::ScopeExit reset([this] { canvas_ = nullptr; });
    OnDrawItem(this, index, rect, state);
  } else {
    canvas.FillRect(rect);
  }
  if (state & odFocused) {
    const RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
    ::DrawFocusRect(dc, &r);
  }
}

bool TListBox::HandleDrawItem(const DRAWITEMSTRUCT& item) {
  unsigned state = 0;
  if (item.itemState & ODS_SELECTED) state |= odSelected;
  if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) state |= odFocused;
  const TRect rect{item.rcItem.left, item.rcItem.top, item.rcItem.right, item.rcItem.bottom};
  PaintItem(item.hDC, static_cast<int>(item.itemID), rect, state);
  return true;
}

// Asked once while the list is made, before LB_SETITEMHEIGHT: the same height.
void TListBox::HandleMeasureItem(MEASUREITEMSTRUCT& item) {
  item.itemHeight = static_cast<UINT>(ScaledItemHeight());
}

}  // namespace ui
