#include "app_fixture.h"

#include <gtest/gtest.h>

namespace test {

MessageBoxLog& MessageBoxes() {
  static MessageBoxLog log;
  return log;
}

int& Beeps() {
  static int beeps = 0;
  return beeps;
}

void Pump() {
  for (int i = 0; i < 3; ++i) ui::Application->ProcessMessages();
}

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

TForm1& Form() {
  if (Form1 == nullptr) {
    ui::Application->MessageBoxOverride = [](const std::u16string& text,
                                             const std::u16string& caption, UINT flags) {
      MessageBoxes().shown.push_back({text, caption, flags});
      return MessageBoxes().answer;
    };
    ui::Application->CreateForm(Form1);
    Form1->Beep = [](UINT type) {
      if (type == MB_ICONINFORMATION) ++Beeps();
    };
    Form1->Show();
    Pump();
  }
  return *Form1;
}

}  // namespace test
