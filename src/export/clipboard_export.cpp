// The rows leave the program through the clipboard: the selected row, all rows as lines, or all
// rows as one line joined by the live text of Edit1.
#include "app/form1.h"
#include "core/join.h"

void TForm1::ListBox1Click(ui::TObject*) {
  const int index = ListBox1.ItemIndex();
  // A row without its label is one of the previous listing, still being removed by a Load.
  if (index == -1 || index >= SizeLabels->Count()) return;
  const std::u16string row = ListBox1.Items.Get(index);
  ClipboardObj->SetTextBuf(row.c_str());
}

// The buttons are disabled while a Load runs; a click sent as a message then copies nothing, since
// the list is not complete yet.
void TForm1::Button2Click(ui::TObject*) {
  if (Loading()) return;
  ClipboardObj->Clear();
  const std::u16string text = ListBox1.Items.Text();
  ClipboardObj->SetTextBuf(text.c_str());
  Beep(MB_ICONINFORMATION);
}

void TForm1::Button3Click(ui::TObject*) {
  if (Loading()) return;
  ClipboardObj->Clear();
  const std::u16string separator = Edit1.Caption();
  const auto rows = static_cast<std::size_t>(ListBox1.Items.Count());
  std::u16string row;
  const std::u16string joinedLine = core::JoinRows(
      rows, [&](std::size_t i) { return ListBox1.Items.Read(static_cast<int>(i), row); }, separator,
      ListBox1.TextLength() + separator.size() * rows);
  ClipboardObj->SetTextBuf(joinedLine.c_str());
  Beep(MB_ICONINFORMATION);
}
