#include "ui/list_box.h"

#include <commctrl.h>

#include "core/join.h"
#include "ui/exception.h"
#include "ui/form.h"
#include "ui/text_convert.h"

namespace ui {

// --- rows --------------------------------------------------------------------------------------

int TListBoxStrings::Count() const {
  return static_cast<int>(::SendMessageW(list_.Handle(), LB_GETCOUNT, 0, 0));
}

std::u16string_view TListBoxStrings::Read(int index, std::u16string& buffer) const {
  const LRESULT length =
      ::SendMessageW(list_.Handle(), LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR) throw Exception(u"List index out of bounds");
  buffer.resize(static_cast<std::size_t>(length) + 1);
  const LRESULT copied = ::SendMessageW(list_.Handle(), LB_GETTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(buffer.data()));
  buffer.resize(copied == LB_ERR ? 0 : static_cast<std::size_t>(copied));
  return buffer;
}

std::u16string TListBoxStrings::Get(int index) const {
  std::u16string text;
  Read(index, text);
  return text;
}

void TListBoxStrings::Add(std::u16string_view text) {
  std::u16string row(text);
  const LRESULT added =
      ::SendMessageW(list_.Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(row)));
  if (added == LB_ERR || added == LB_ERRSPACE) throw Exception(u"Out of memory while adding a row");
}

std::u16string TListBoxStrings::Text() const {
  std::u16string row;
  return spisator::core::JoinRowsAsLines(static_cast<std::size_t>(Count()), [&](std::size_t i) {
    return Read(static_cast<int>(i), row);
  });
}

void TListBoxStrings::Clear() { ::SendMessageW(list_.Handle(), LB_RESETCONTENT, 0, 0); }

// --- control -----------------------------------------------------------------------------------

TWinControl::CreateParams TListBox::Params() const {
  return {WC_LISTBOXW,
          LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL,
          WS_EX_CLIENTEDGE};
}

void TListBox::AfterCreate() { SetItemHeight(itemHeight_); }

void TListBox::SetItemHeight(int height) {
  itemHeight_ = height;
  if (handle_ != nullptr)
    ::SendMessageW(handle_, LB_SETITEMHEIGHT, 0, MAKELPARAM(Scale(height, Dpi()), 0));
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

void TListBox::Reserve(int count, std::size_t bytes) {
  ::SendMessageW(handle_, LB_INITSTORAGE, static_cast<WPARAM>(count), static_cast<LPARAM>(bytes));
}

void TListBox::HandleCommand(WORD notification) {
  if (notification == LBN_SELCHANGE) Click();
}

void TListBox::PaintItem(HDC dc, int index, const TRect& rect, unsigned state) {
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
    struct Reset {
      TCanvas*& canvas;
      ~Reset() { canvas = nullptr; }
    } reset{canvas_};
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

}  // namespace ui
