/*
 * Makes the tests' shared main window on first use, records its state before a test can change it,
 * and drives it with the messages Windows would send.
 */
#include "app_fixture.h"

namespace test {

void ResetForm(TForm1& form) {
  form.ListBox1.Items.Clear();
  form.SizeLabels->Clear();
  form.CheckBox1.SetChecked(true);
  form.CheckBox2.SetChecked(false);
  form.CheckBox3.SetChecked(false);
  form.CheckBox4.SetChecked(false);
  form.CheckBox5.SetChecked(true);
  form.CheckBox6.SetChecked(false);
  form.Edit1.SetCaption(u"");
  form.Edit2.SetCaption(u"");
  form.Memo1.SetCaption(u"");
  form.ComboBox1.SetItemIndex(0);
  form.Label1.SetCaption(u"Katalog");
  form.Label1.Hint.clear();
  MessageBoxes() = MessageBoxLog{};
  Beeps() = 0;
}

void SelectRow(TForm1& form, int index) {
  // LB_SETCURSEL does not notify the parent, so LBN_SELCHANGE has to be sent by hand.
  HWND list = form.ListBox1.Handle();
  ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  ::SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(list), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

void MoveToDpi(TForm1& form, int dpi, POINT from) {
  SIZE frame{0, 0};
  ::SendMessageW(form.Handle(), WM_GETDPISCALEDSIZE, static_cast<WPARAM>(dpi),
                 reinterpret_cast<LPARAM>(&frame));
  // From (10, 20), a frame of 800 by 600 gives the rectangle 10, 20, 810, 620.
  RECT suggested{from.x, from.y, from.x + frame.cx, from.y + frame.cy};
  ::SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
}

namespace {

StartState& StartStateStore() {
  static StartState state;
  return state;
}

}  // namespace

TForm1& Form() {
  if (Form1 == nullptr && StartMainWindow() != nullptr) {
    // Runs only in the call that makes the window, so what ResetForm writes later never reaches
    // the record.
    StartState& state = StartStateStore();
    state.rows = Form1->ListBox1.Items.Count();
    state.sizeLabels = Form1->SizeLabels->Count();
    state.labelHint = Form1->Label1.Hint;
    state.labelShowsHint = Form1->Label1.ShowHint;
  }
  return *Form1;
}

const StartState& AtStart() {
  // Fills the store if no test has made the window yet; without it the defaults, such as -1 rows,
  // could come back.
  Form();
  return StartStateStore();
}

}  // namespace test
