#include "app/form1.h"

#include <shlobj.h>

#include <span>
#include <string_view>

#include "listing/folder_item.h"
#include "listing/load_run.h"
#include "view/my_hint_window.h"

TForm1* Form1 = nullptr;

namespace {

// The list's row height at 96 DPI: the resource's, and the one FormCreate sets.
constexpr int kResourceRowHeight = 13;
constexpr int kRowHeight = 30;

constexpr ui::TColor kFormColor = ui::RgbColor(195, 215, 235);  // 15456195
constexpr ui::TColor kLabel1Color = ui::RgbColor(200, 0, 0);    // 200

using ClickHandler = void (TForm1::*)(ui::TObject*);
using MouseMoveHandler = void (TForm1::*)(ui::TObject*, ui::TShiftState, int, int);

// The items of ComboBox1, the first one chosen.
constexpr std::u16string_view kComboItems[] = {u"Nie wyróżniaj plików", u"Wyróżnij  pliki w B",
                                               u"Wyróżnij  pliki w KB", u"Wyróżnij  pliki w MB",
                                               u"Wyróżnij  pliki w GB", u"Wyróżnij  pliki N\\A"};

// One row of the control table: rectangle at 96 DPI, text, hint, tab position, events and the
// settings of a control's own kind. A row names only what differs from these defaults.
struct ControlRow {
  ui::TWinControl* control;
  struct {
    int left, top, width, height;
  } bounds;
  std::u16string_view text = u"";
  std::u16string_view hint = u"";
  // What a screen reader says for the control: its name (an edit has no caption to give one) and
  // what it is for, where the hint says more than the name.
  std::u16string_view accessibleName = u"";
  std::u16string_view accessibleDescription = u"";
  int tabOrder = -1;  // -1: takes no focus
  ClickHandler onClick = nullptr;
  MouseMoveHandler onMouseMove = nullptr;
  bool checked = false;                                     // check boxes
  std::span<const std::u16string_view> items = {};          // combo boxes
  ui::TBevelShape shape = ui::TBevelShape::HorizontalLine;  // bevels
};

}  // namespace

TForm1::TForm1(ui::TApplication* owner)
    : ui::TForm(owner),
      BrowseForFolder([](BROWSEINFOW& info) { return ::SHBrowseForFolderW(&info); }),
      ChosenFolderPath(&FolderItemPath),
      TaskbarList([]() -> ITaskbarList3* {
        ITaskbarList3* taskbar = nullptr;
        return SUCCEEDED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_PPV_ARGS(&taskbar)))
                   ? taskbar
                   : nullptr;
      }),
      taskbarButtonCreated_(::RegisterWindowMessageW(L"TaskbarButtonCreated")) {
  InitializeComponent();
  // Run as administrator, the window would not hear it from Explorer, which runs below.
  if (taskbarButtonCreated_ != 0)
    ::ChangeWindowMessageFilterEx(Handle(), taskbarButtonCreated_, MSGFLT_ALLOW, nullptr);
  CenterOnScreen(this);
  // Centred by the client size, a large window can reach past the screen's edge or under the
  // taskbar: its whole frame is kept in the work area.
  MoveIntoWorkArea();
  highContrastColours_ = HighContrast();
  SetColor(highContrastColours_ ? ::GetSysColor(COLOR_BTNFACE) : kFormColor);
  ClipboardObj = std::make_unique<ui::TClipboard>();
  SizeLabels = std::make_unique<ui::TStringList>();
  ui::HintWindowClass = ui::HintWindowClassOf<TMyHintWindow>();
}

// The running Load goes first, then the fields and the controls; the window goes last, with the
// base form.
TForm1::~TForm1() = default;

void TForm1::InitializeComponent() {
  SetCaption(u"Spisator ....");
  ShutdownBlockReason = u"Spisator pyta, czy zamknąć program.";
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

  // What the table cannot say: the list's painter and row height, the label's own font.
  ListBox1.SetItemHeight(kResourceRowHeight);
  ListBox1.OnDrawItem = [this](ui::TWinControl* control, int index, const ui::TRect& rect,
                               unsigned state) { ListBox1DrawItem(control, index, rect, state); };
  Label1.ParentFont = false;
  Label1.Font = Font;
  Label1.Font.Style = ui::fsBold;

  using ui::TBevelShape;
  const ControlRow table[] = {
      {.control = &ListBox1,
       .bounds = {8, 8, 634, 356},
       .accessibleName = u"Lista pozycji",
       .tabOrder = 0,
       .onClick = &TForm1::ListBox1Click},
      {.control = &Label1,
       .bounds = {8, 373, 43, 13},
       .text = u"Katalog",
       .onMouseMove = &TForm1::Label1MouseMove},
      {.control = &Button1,
       .bounds = {8, 523, 75, 25},
       .text = u"Wczytaj",
       .tabOrder = 1,
       .onClick = &TForm1::Button1Click},
      {.control = &CheckBox1,
       .bounds = {8, 393, 161, 17},
       .text = u"Pokaż foldery, inaczej pliki",
       .tabOrder = 2,
       .checked = true},
      {.control = &CheckBox2,
       .bounds = {8, 416, 161, 17},
       .text = u"Pokaż katalogi systemowe",
       .tabOrder = 3},
      {.control = &Button2,
       .bounds = {89, 522, 75, 25},
       .text = u"Do schowka",
       .tabOrder = 4,
       .onClick = &TForm1::Button2Click},
      {.control = &Edit1,
       .bounds = {8, 485, 240, 21},
       .hint = u"Wstaw przed",
       .accessibleName = u"Wstaw przed",
       .tabOrder = 5,
       .onMouseMove = &TForm1::Edit1MouseMove},
      {.control = &Edit2,
       .bounds = {254, 485, 240, 21},
       .hint = u"Wstaw po",
       .accessibleName = u"Wstaw po",
       .tabOrder = 6,
       .onMouseMove = &TForm1::Edit2MouseMove},
      {.control = &CheckBox3,
       .bounds = {8, 439, 145, 17},
       .text = u"Numeruj od początku",
       .tabOrder = 7},
      {.control = &Bevel1, .bounds = {8, 514, 634, 2}, .shape = TBevelShape::HorizontalLine},
      {.control = &CheckBox4,
       .bounds = {8, 462, 209, 17},
       .text = u"Wstaw nazwę i zakończ tagiem < \\ a >",
       .tabOrder = 8},
      {.control = &CheckBox5,
       .bounds = {254, 462, 219, 17},
       .text = u".... i pomniejsz o rozszerzenie pliku",
       .tabOrder = 9,
       .checked = true},
      {.control = &Memo1,
       .bounds = {508, 370, 134, 119},
       .hint = u"Szukaj tylko z rozszerzeniem ....",
       .accessibleName = u"Szukaj tylko z rozszerzeniem ....",
       .tabOrder = 10,
       .onMouseMove = &TForm1::Memo1MouseMove},
      {.control = &CheckBox6,
       .bounds = {508, 493, 147, 17},
       .text = u"Wyłączając rozszerzenie",
       .tabOrder = 11},
      {.control = &Bevel2, .bounds = {500, 370, 2, 136}, .shape = TBevelShape::VerticalLine},
      {.control = &ComboBox1,
       .bounds = {508, 525, 134, 21},
       .accessibleName = u"Wyróżniany rozmiar",
       .tabOrder = 12,
       .items = kComboItems},
      {.control = &Button3,
       .bounds = {170, 522, 75, 25},
       .text = u"Jako linię",
       .hint = u"Kopiuje listę do schowka jako jedną linię oddzieloną znakami z pola 'Wstaw przed'",
       .accessibleDescription =
           u"Kopiuje listę do schowka jako jedną linię oddzieloną znakami z pola 'Wstaw przed'",
       .tabOrder = 13,
       .onClick = &TForm1::Button3Click,
       .onMouseMove = &TForm1::Button3MouseMove},
  };

  for (const ControlRow& row : table) {
    ui::TWinControl& control = *row.control;
    control.Left = row.bounds.left;
    control.Top = row.bounds.top;
    control.Width = row.bounds.width;
    control.Height = row.bounds.height;
    control.TabOrder = row.tabOrder;
    control.Hint = std::u16string(row.hint);
    // The label shows its hint by its own setting; it has no hint text until a folder is listed.
    control.ShowHint = !row.hint.empty() || row.control == &Label1;
    if (const ClickHandler handler = row.onClick)
      control.OnClick = [this, handler](ui::TObject* sender) { (this->*handler)(sender); };
    if (const MouseMoveHandler handler = row.onMouseMove)
      control.OnMouseMove = [this, handler](ui::TObject* sender, ui::TShiftState shift, int x,
                                            int y) { (this->*handler)(sender, shift, x, y); };
    if (auto* bevel = dynamic_cast<ui::TBevel*>(row.control)) bevel->Shape = row.shape;
    InsertControl(control);
    // What the control itself holds is set on it as soon as it exists.
    control.SetCaption(row.text);
    if (auto* box = dynamic_cast<ui::TCheckBox*>(row.control)) box->SetChecked(row.checked);
    if (auto* combo = dynamic_cast<ui::TComboBox*>(row.control)) {
      combo->AddItems(row.items);
      combo->SetItemIndex(row.items.empty() ? -1 : 0);
    }
    // Without the system's service the program runs as before: the result is not needed.
    ui::AccessibleAnnotation& accessibility = Owner()->Accessibility();
    if (!row.accessibleName.empty())
      accessibility.Set(control.Handle(), PROPID_ACC_NAME, row.accessibleName);
    if (!row.accessibleDescription.empty())
      accessibility.Set(control.Handle(), PROPID_ACC_DESCRIPTION, row.accessibleDescription);
  }
  // The rows' sizes, which the list's own strings do not hold, asked as a reader reads a row.
  Owner()->Accessibility().SetRowDescriptions(
      ListBox1.Handle(), [this](int index) { return ListBox1RowDescription(index); });
  ApplyTabOrder();
}

void TForm1::FormCreate(ui::TObject*) {
  EnsureSingleInstance(u"SPISATOR_2023");
  ListBox1.SetItemHeight(kRowHeight);
  ApplyColours();
}

// The form's own colours, or under high contrast the system's, as a standard dialog has them:
// a light form and dark captions would otherwise stay in a dark theme. Asked again whenever the
// setting or the system's colours change.
void TForm1::ApplyColours() {
  highContrastColours_ = HighContrast();
  const bool highContrast = highContrastColours_;
  SetColor(highContrast ? ::GetSysColor(COLOR_BTNFACE) : kFormColor);
  Font.Color = ::GetSysColor(highContrast ? COLOR_BTNTEXT : COLOR_WINDOWTEXT);
  Label1.Font.Color = highContrast ? ::GetSysColor(COLOR_BTNTEXT) : kLabel1Color;
  Label1.FontChanged();
  ::RedrawWindow(Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  // The hint's colours are set here, not as it paints, so its next paint is in the new ones, its
  // frame too.
  if (ui::THintWindow* hint = Owner()->Hints().Window()) {
    hint->UpdateColours();
    ::RedrawWindow(hint->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  }
}

void TForm1::Dispatch(ui::TMessage& message) {
  if (message.Msg == taskbarButtonCreated_ && taskbarButtonCreated_ != 0) {
    taskbarButtonReady_ = true;
    if (load_ != nullptr) load_->OnTaskbarButtonCreated();
    return;
  }
  // The running Load's word, timers and cursor; a late word from a stopped one does nothing.
  if (load_ != nullptr && load_->HandleMessage(message)) return;
  switch (message.Msg) {
    case WM_ENDSESSION:
      // The session ends: nothing waits for the Load.
      if (message.WParam != 0) load_.reset();
      break;
    case WM_CLOSE:
      // Answered Yes: the Load stops and the single-instance marker goes before the window is
      // taken down, which can take seconds (BENCHMARKS.md, other figures).
      if (CloseQuery()) {
        ReleaseInstance();
        ::DestroyWindow(Handle());
      }
      return;
    case WM_DESTROY:
      EndForClose();
      break;
    case WM_SETTINGCHANGE:
      if (message.WParam == SPI_SETHIGHCONTRAST) ApplyColours();
      break;
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
      ApplyColours();
      break;
    default:
      break;
  }
  ui::TForm::Dispatch(message);
}

void TForm1::EnsureSingleInstance(std::u16string mutexName) {
  // The handle stays open while the window lives: the name exists exactly as long as an instance
  // shows its window (EndForClose lets it go).
  HANDLE marker =
      ::CreateMutexW(nullptr, TRUE, reinterpret_cast<const wchar_t*>(mutexName.c_str()));
  const bool another = ::GetLastError() == ERROR_ALREADY_EXISTS;
  instance_.reset(marker);
  if (another) Owner()->Terminate();
}

void TForm1::ReleaseInstance() {
  if (load_ != nullptr) load_->Stop();
  // A new start may show its window from now on, even while this process still waits below or
  // cannot end: a thread stuck in a share that does not answer keeps a process from ending (under
  // Wine until the call returns), and with it every handle it holds.
  if (instance_) ::ReleaseMutex(instance_.get());  // taken by this thread in FormCreate
  instance_.reset();
}

void TForm1::EndForClose() {
  ReleaseInstance();
  if (load_ == nullptr) return;
  // The stopped Load's threads are given a short time to end on their own, so that a call the
  // stop's cancels free, or a share that answers late, ends in order before the process ends: on
  // Windows a cancelled call returns within milliseconds, and the cancels are issued again for a
  // bounded time. Longer would keep a program that the user has seen close; a thread still
  // inside a call after that is left to the end of the process.
  load_->WaitForThreads(kLoadThreadsAtClose);
  load_.reset();
}

void TForm1::CenterOnScreen(TForm1* form) {
  const int left = ui::SystemMetric(SM_CXSCREEN, form->Dpi()) / 2 - form->ClientWidth() / 2;
  form->SetLeft(left);
  const int top = ui::SystemMetric(SM_CYSCREEN, form->Dpi()) / 2 - form->ClientHeight() / 2;
  form->SetTop(top);
}

void TForm1::FormCloseQuery(ui::TObject*, bool& canClose) { canClose = ConfirmClose(); }

bool TForm1::ConfirmClose() {
  return Owner()->MessageBox(u"Na pewno chcesz zamknąć program ?", u"Potwierdź zamknięcie programu",
                             MB_YESNO | MB_ICONINFORMATION) != IDNO;
}
