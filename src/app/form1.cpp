#include "app/form1.h"

#include "view/hint_window.h"

TForm1* Form1 = nullptr;

namespace {

// The list's row height at 96 DPI: the resource's, and the one FormCreate sets.
constexpr int kResourceRowHeight = 13;
constexpr int kRowHeight = 30;

constexpr ui::TColor kFormColor = ui::RgbColor(195, 215, 235);  // 15456195
constexpr ui::TColor kLabel1Color = ui::RgbColor(200, 0, 0);    // 200

using ClickHandler = void (TForm1::*)(ui::TObject*);
using MouseMoveHandler = void (TForm1::*)(ui::TObject*, ui::TShiftState, int, int);

// One row of the control table: rectangle at 96 DPI, text, hint, tab position and events.
struct ControlRow {
  ui::TWinControl* control;
  int left, top, width, height;
  std::u16string_view text;
  std::u16string_view hint;
  int tabOrder;  // -1: takes no focus
  ClickHandler onClick;
  MouseMoveHandler onMouseMove;
};

}  // namespace

TForm1::TForm1(ui::TApplication* owner) : ui::TForm(owner) {
  InitializeComponent();

  RowRect = ui::TRect{0, 0, 0, 0};
  Prefix.clear();
  Suffix.clear();
  ReversedSize.clear();
  JoinedLine.clear();
  CenterOnScreen(this);
  // Centred by the client size, a large window can reach past the screen's edge or under the
  // taskbar: its whole frame is kept in the work area.
  MoveIntoWorkArea();
  SetColor(kFormColor);
  ClipboardObj = std::make_unique<ui::TClipboard>();
  SizeLabels = std::make_unique<ui::TStringList>();
  ui::HintWindowClass = ui::HintWindowClassOf<TMyHintWindow>();
}

TForm1::~TForm1() {
  ClipboardObj.reset();
  SizeLabels.reset();
  // The string fields and then the controls go with the members, JoinedLine first, the
  // controls after every field; the window itself goes last, with the base form.
}

void TForm1::InitializeComponent() {
  SetCaption(u"Spisator ....");
  SetDesignClientSize(650, 555);
  Font.Name = u"Tahoma";
  Font.SetHeight(-11);
  Font.Color = ::GetSysColor(COLOR_WINDOWTEXT);
  OnCreate = [this](ui::TObject* sender) { FormCreate(sender); };
  OnCloseQuery = [this](ui::TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
  OnDropFiles = [this](ui::TObject* sender, const std::vector<std::u16string>& paths) {
    FormDropFiles(sender, paths);
  };
  AcceptDroppedFiles();

  // What the table cannot say: kinds' own settings.
  ListBox1.SetItemHeight(kResourceRowHeight);
  ListBox1.OnDrawItem = [this](ui::TWinControl* control, int index, const ui::TRect& rect,
                               unsigned state) { ListBox1DrawItem(control, index, rect, state); };
  Label1.ParentFont = false;
  Label1.Font = Font;
  Label1.Font.Style = ui::fsBold;
  CheckBox1.SetChecked(true);
  CheckBox5.SetChecked(true);
  Bevel1.Shape = ui::TBevelShape::HorizontalLine;
  Bevel2.Shape = ui::TBevelShape::VerticalLine;
  ComboBox1.Items = {u"Nie wyróżniaj plików", u"Wyróżnij  pliki w B",  u"Wyróżnij  pliki w KB",
                     u"Wyróżnij  pliki w MB", u"Wyróżnij  pliki w GB", u"Wyróżnij  pliki N\\A"};
  ComboBox1.SetItemIndex(0);

  const ControlRow table[] = {
      {&ListBox1, 8, 8, 634, 356, u"", u"", 0, &TForm1::ListBox1Click, nullptr},
      {&Label1, 8, 373, 43, 13, u"Katalog", u"", -1, nullptr, &TForm1::Label1MouseMove},
      {&Button1, 8, 523, 75, 25, u"Wczytaj", u"", 1, &TForm1::Button1Click, nullptr},
      {&CheckBox1, 8, 393, 161, 17, u"Pokaż foldery, inaczej pliki", u"", 2, nullptr, nullptr},
      {&CheckBox2, 8, 416, 161, 17, u"Pokaż katalogi systemowe", u"", 3, nullptr, nullptr},
      {&Button2, 89, 522, 75, 25, u"Do schowka", u"", 4, &TForm1::Button2Click, nullptr},
      {&Edit1, 8, 485, 240, 21, u"", u"Wstaw przed", 5, nullptr, &TForm1::Edit1MouseMove},
      {&Edit2, 254, 485, 240, 21, u"", u"Wstaw po", 6, nullptr, &TForm1::Edit2MouseMove},
      {&CheckBox3, 8, 439, 145, 17, u"Numeruj od początku", u"", 7, nullptr, nullptr},
      {&Bevel1, 8, 514, 634, 2, u"", u"", -1, nullptr, nullptr},
      {&CheckBox4, 8, 462, 209, 17, u"Wstaw nazwę i zakończ tagiem < \\ a >", u"", 8, nullptr,
       nullptr},
      {&CheckBox5, 254, 462, 219, 17, u".... i pomniejsz o rozszerzenie pliku", u"", 9, nullptr,
       nullptr},
      {&Memo1, 508, 370, 134, 119, u"", u"Szukaj tylko z rozszerzeniem ....", 10, nullptr,
       &TForm1::Memo1MouseMove},
      {&CheckBox6, 508, 493, 147, 17, u"Wyłączając rozszerzenie", u"", 11, nullptr, nullptr},
      {&Bevel2, 500, 370, 2, 136, u"", u"", -1, nullptr, nullptr},
      {&ComboBox1, 508, 525, 134, 21, u"", u"", 12, nullptr, nullptr},
      {&Button3, 170, 522, 75, 25, u"Jako linię",
       u"Kopiuje listę do schowka jako jedną linię oddzieloną znakami z pola 'Wstaw przed'", 13,
       &TForm1::Button3Click, &TForm1::Button3MouseMove},
  };

  for (const ControlRow& row : table) {
    ui::TWinControl& control = *row.control;
    control.Left = row.left;
    control.Top = row.top;
    control.Width = row.width;
    control.Height = row.height;
    control.TabOrder = row.tabOrder;
    control.SetCaption(row.text);
    control.Hint = std::u16string(row.hint);
    // The label shows its hint by its own setting; it has no hint text until a folder is listed.
    control.ShowHint = !row.hint.empty() || row.control == &Label1;
    if (const ClickHandler handler = row.onClick)
      control.OnClick = [this, handler](ui::TObject* sender) { (this->*handler)(sender); };
    if (const MouseMoveHandler handler = row.onMouseMove)
      control.OnMouseMove = [this, handler](ui::TObject* sender, ui::TShiftState shift, int x,
                                            int y) { (this->*handler)(sender, shift, x, y); };
    InsertControl(control);
  }
  ApplyTabOrder();
}

void TForm1::FormCreate(ui::TObject*) {
  EnsureSingleInstance(u"SPISATOR_2023");
  ListBox1.SetItemHeight(kRowHeight);
  Label1.Font.Color = kLabel1Color;
  Label1.FontChanged();
}

void TForm1::EnsureSingleInstance(std::u16string mutexName) {
  // The handle stays open for the life of the process on purpose: the name exists exactly as long
  // as an instance runs, and the system closes it when the process ends.
  ::CreateMutexW(nullptr, TRUE, reinterpret_cast<const wchar_t*>(mutexName.c_str()));
  if (::GetLastError() == ERROR_ALREADY_EXISTS) Owner()->Terminate();
}

void TForm1::CenterOnScreen(TForm1* form) {
  const int left = ::GetSystemMetrics(SM_CXSCREEN) / 2 - form->ClientWidth() / 2;
  form->SetLeft(left);
  const int top = ::GetSystemMetrics(SM_CYSCREEN) / 2 - form->ClientHeight() / 2;
  form->SetTop(top);
}

void TForm1::FormCloseQuery(ui::TObject*, bool& canClose) { canClose = ConfirmClose(); }

bool TForm1::ConfirmClose() {
  return Owner()->MessageBox(u"Na pewno chcesz zamknąć program ?", u"Potwierdź zamknięcie programu",
                             MB_YESNO | MB_ICONINFORMATION) != IDNO;
}
