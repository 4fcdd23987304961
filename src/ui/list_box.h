// An owner-drawn list box with fixed row height that keeps its rows as strings (so screen readers
// and other programs can read them), and the canvas dispatch of its rows.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "ui/canvas.h"
#include "ui/controls.h"

namespace ui {

class TListBox;

// The rows of a list box, read and written through the control itself.
class TListBoxStrings final {
 public:
  explicit TListBoxStrings(TListBox& list) : list_(list) {}
  TListBoxStrings(const TListBoxStrings&) = delete;
  TListBoxStrings& operator=(const TListBoxStrings&) = delete;
  int Count() const;
  std::u16string Get(int index) const;
  void Add(std::u16string_view text);
  void Clear();
  // Every row followed by CR LF, the last one included.
  std::u16string Text() const;
  // Reads row `index` into `buffer` (reused across calls; it keeps the longest row's size) and
  // returns a view of the row in it.
  std::u16string_view Read(int index, std::u16string& buffer) const;
  // The same without raising: nothing for a row that does not exist.
  std::optional<std::u16string_view> TryRead(int index, std::u16string& buffer) const;

 private:
  TListBox& list_;
  std::u16string addBuffer_;  // scratch of Add
};

class TListBox final : public TWinControl {
 public:
  TListBox() : Items(*this) {}
  TListBoxStrings Items;

  void SetItemHeight(int height);  // pixels at 96 DPI
  int ItemIndex() const;
  void SetItemIndex(int index);
  TColor Color() const { return ::GetSysColor(COLOR_WINDOW); }

  // Stops painting while many rows are added; EndUpdate repaints once.
  void BeginUpdate();
  void EndUpdate();
  // Ends an update in which rows were appended from `firstNew` on: only those of them that are
  // in view are painted, as the rest of the list has not changed.
  void EndAppend(int firstNew);
  // Removes up to `count` rows from the end; the list is then painted again only where a row in
  // view went. Removing the last rows one at a time costs the same per row at any length, so a
  // long list can be emptied a slice at a time.
  void RemoveLastRows(int count);
  // Room for `count` more rows of `bytes` bytes of text, so adding them does not reallocate.
  void Reserve(int count, std::size_t bytes);

  // The code units of all rows that the hook saw added (rows removed one by one still count): a
  // size to reserve, not a bound to write to.
  std::size_t TextLength() const { return textLength_; }

  TDrawItemEvent OnDrawItem;
  // The canvas of the row being painted; valid only inside OnDrawItem.
  TCanvas* Canvas() const { return canvas_; }

  // Paints one row exactly as a WM_DRAWITEM would: resets the canvas, calls OnDrawItem, draws the
  // focus rectangle, and gives `dc` back as it came (colours, modes, font). Tests use it to
  // render rows into a bitmap.
  void PaintItem(HDC dc, int index, const TRect& rect, unsigned state);

  void HandleCommand(WORD notification) override;
  bool HandleDrawItem(const DRAWITEMSTRUCT& item) override;
  void HandleMeasureItem(MEASUREITEMSTRUCT& item) override;
  void UpdateBounds(int dpi) override;

 protected:
  CreateParams Params() const override;
  void AfterCreate() override;
  void Observe(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The thumb of the scroll bar reaches every row: the stock list takes its position from the
  // message's 16 bits (under Wine only when the thumb is let go), which wrap past 65,535 rows.
  std::optional<LRESULT> Answer(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class TListBoxStrings;
  void RowAdded(std::size_t length);
  int ScaledItemHeight() const;  // at the parent's DPI

  // The longest row ever added and the code units of all rows since the last reset, upper
  // bounds both: one LB_GETTEXT into a buffer of the longest row's size reads any row. Rows whose
  // text the list makes itself (LB_DIR, LB_ADDFILE) leave both unknown until the next reset, and
  // each row is then read at its own length. Not a copy of the rows, only bounds of their sizes,
  // kept because they halve the messages of a copy (BENCHMARKS.md, clipboard export). Add goes
  // straight to the list's procedure (a million times a Load) and counts the row itself; Clear is
  // sent through the window, so the hook sees LB_RESETCONTENT and starts the bounds afresh, as it
  // does for a reset that another program sends.
  std::size_t longestRow_ = 0;
  std::size_t textLength_ = 0;
  bool lengthsKnown_ = true;
  int itemHeight_ = 13;
  int updateCount_ = 0;
  TCanvas* canvas_ = nullptr;
};

}  // namespace ui
