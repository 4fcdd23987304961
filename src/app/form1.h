// The main window: seventeen controls, the objects it owns and the handlers of the program.
// Handlers live beside the subsystem they belong to: listing/, view/, export/.
#pragma once

#include <windows.h>
#include <shtypes.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core_alias.h"
#include "core/load_pipeline.h"
#include "core/scan.h"
#include "ui/application.h"
#include "ui/clipboard.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/list_box.h"
#include "ui/handle.h"
#include "ui/strings.h"

// The task bar's object, declared in shobjidl.h, named here only by a stand-in's type.
struct ITaskbarList3;

// The folder dialog's parameters, declared in shlobj.h; the form names them only in a stand-in's
// type, so the shell's whole header stays with the code that calls the shell.
struct _browseinfoW;
using BROWSEINFOW = _browseinfoW;
class FolderCheck;

class TForm1 final : public ui::TForm {
 public:
  explicit TForm1(ui::TApplication* owner);
  ~TForm1() override;

  // Controls, in the order of the control table.
  ui::TListBox ListBox1;
  ui::TLabel Label1;
  ui::TButton Button1;
  ui::TCheckBox CheckBox1;
  ui::TCheckBox CheckBox2;
  ui::TButton Button2;
  ui::TEdit Edit1;
  ui::TEdit Edit2;
  ui::TCheckBox CheckBox3;
  ui::TBevel Bevel1;
  ui::TCheckBox CheckBox4;
  ui::TCheckBox CheckBox5;
  ui::TMemo Memo1;
  ui::TCheckBox CheckBox6;
  ui::TBevel Bevel2;
  ui::TComboBox ComboBox1;
  ui::TButton Button3;

  // Fields.
  std::unique_ptr<ui::TClipboard> ClipboardObj;
  std::unique_ptr<ui::TStringList> SizeLabels;
  // The prefix and the suffix of every row, taken from Edit1 and Edit2 as a Load starts.
  std::u16string Prefix;
  std::u16string Suffix;

  // Start-up and end.
  void FormCreate(ui::TObject* sender);
  void FormCloseQuery(ui::TObject* sender, bool& canClose);
  void EnsureSingleInstance(std::u16string mutexName);
  // The close is answered Yes, or the window is destroyed: the Load stops and the single-instance
  // marker goes, so that a new start shows its window.
  void ReleaseInstance();
  // The window is destroyed: ReleaseInstance, then the Load's threads are waited for, at most
  // kLoadThreadsAtClose.
  void EndForClose();
  static constexpr std::chrono::milliseconds kLoadThreadsAtClose{2000};
  static void CenterOnScreen(TForm1* form);
  bool ConfirmClose();

  // Listing.
  void Button1Click(ui::TObject* sender);
  void FormDropFiles(ui::TObject* sender, const std::vector<std::u16string>& paths);
  // Lists `path` as a chosen folder: prefix and suffix taken, list emptied, and the Load started
  // beside the window. At its end the label, then the beep of a complete listing or the error box
  // of a folder that could not be read.
  void ListFolder(const std::u16string& path);
  // The same Load over any enumeration and size lookup (the one above passes the file system's),
  // so tests and benchmarks can drive it with a generated or failing folder of any size. With a
  // `check` (a dropped path), nothing of the listing changes until the reader has found a folder.
  void ListFolder(const std::u16string& path, std::shared_ptr<core::DirectoryEnumeration> entries,
                  std::shared_ptr<core::FileSizeLookup> sizes,
                  std::shared_ptr<const FolderCheck> check = nullptr);
  // Takes the options and starts reading the folder; SizeLabels is emptied with the list, and the
  // rows and their labels reach the list and SizeLabels together as they come.
  void ScanFolder(const std::u16string& folderPath,
                  std::shared_ptr<core::DirectoryEnumeration> entries,
                  std::shared_ptr<core::FileSizeLookup> sizes,
                  std::shared_ptr<const FolderCheck> check);
  // The size of the file at `path`, read afresh (listing/file_size.h says how).
  static std::uint64_t QueryFileSize(const std::u16string& path);
  // A running Load shows the "working in background" cursor and its progress. The benchmark
  // turns this off to compare with a Load that does none of it.
  bool LoadFeedback = true;
  // How the Load's threads work (lookups in flight, rows read ahead); tests and benchmarks set it.
  core::LoadSettings LoadSettings;
  // True while a Load runs; a second one does not start beside it.
  bool Loading() const { return load_ != nullptr; }
  // Stops the running Load, keeping the rows in the list; Esc does it. While the previous
  // listing's rows are still being removed, they go on going and the Load ends after them.
  void StopLoad();
  // The running Load's messages (LoadRun::HandleMessage), the end of the session, the close and
  // the system's colours.
  void Dispatch(ui::TMessage& message) override;
  bool PreTranslateMessage(const MSG& message) override;

  // Rows.
  void ListBox1DrawItem(ui::TWinControl* control, int index, const ui::TRect& rect, unsigned state);
  // What a screen reader hears of row `index` beyond its text: the size label as the badge shows
  // it, and "wyróżniony" when the row is of the class chosen in ComboBox1; none for a row
  // without a label.
  std::optional<std::u16string> ListBox1RowDescription(int index);

  // Clipboard export.
  void ListBox1Click(ui::TObject* sender);
  void Button2Click(ui::TObject* sender);
  void Button3Click(ui::TObject* sender);

  // Hint sizes.
  void Edit1MouseMove(ui::TObject* sender, ui::TShiftState shift, int x, int y);
  void Edit2MouseMove(ui::TObject* sender, ui::TShiftState shift, int x, int y);
  void Memo1MouseMove(ui::TObject* sender, ui::TShiftState shift, int x, int y);
  void Label1MouseMove(ui::TObject* sender, ui::TShiftState shift, int x, int y);
  void Button3MouseMove(ui::TObject* sender, ui::TShiftState shift, int x, int y);
  static void SetHintSize(int width, int height);
  static int MeasureCaptionWidth(ui::TForm* owner, const std::u16string& text);

  // Stand-ins for what a test cannot drive: the modal folder dialog (the shell's
  // SHBrowseForFolderW), the system sound, a folder whose path cannot be read and the
  // high-contrast setting.
  std::function<PIDLIST_ABSOLUTE(BROWSEINFOW&)> BrowseForFolder;
  std::function<void(UINT)> Beep = [](UINT type) { ::MessageBeep(type); };
  // The whole path of the chosen item (FolderItemPath). Wine's shell gives every item of the file
  // system its path at any depth, so a test stands in for one whose path cannot be read.
  std::function<std::u16string(PCIDLIST_ABSOLUTE)> ChosenFolderPath;
  // Whether a high-contrast theme is on; Wine cannot switch the setting (SPI_SETHIGHCONTRAST).
  std::function<bool()> HighContrast = &ui::SystemHighContrast;
  // Whether the colours in force are the high-contrast ones: the setting as the form last read
  // it, at its start and whenever the system said it changed. The painters go by it.
  bool HighContrastColours() const { return highContrastColours_; }
  // A new reference to the task bar's object for the window's button (CLSID_TaskbarList), or
  // nullptr; Wine has no task bar that shows a button's progress.
  std::function<ITaskbarList3*()> TaskbarList;
  // How the Load tells the window to take rows (from its threads, and the window's own next
  // slice): PostMessageW. Windows refuses a post when the window's queue holds its quota of
  // 10,000 messages; Wine sets no such limit, so a test stands in for a refused post.
  std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> PostLoadMessage = &::PostMessageW;

 private:
  class LoadRun;
  void InitializeComponent();
  // The label, and the beep or the error box, once a Load has ended or was stopped.
  void EndLoad();
  // Has the system ask the window under the pointer for its cursor again.
  void RefreshCursor();
  // Reads the high-contrast setting, sets the form's, the label's, the captions' and the hint's
  // colours for it and repaints the window and the hint.
  void ApplyColours();
  bool highContrastColours_ = false;
  std::u16string rowBuffer_;       // reused by the painter for the row text
  std::u16string labelBuffer_;     // and for its size label
  std::unique_ptr<LoadRun> load_;  // the Load that runs, if any
  // Sent when the window's task-bar button exists, again whenever Explorer starts anew; the
  // button takes a progress only after it.
  UINT taskbarButtonCreated_ = 0;
  bool taskbarButtonReady_ = false;
  ui::UniqueKernelHandle instance_;  // the single-instance marker, while the window lives
};

// The main window, set by the application before the window's constructor runs.
extern TForm1* Form1;

// The outer size of the next hint window, in pixels; written by the mouse-move handlers.
extern int HintWidth;
extern int HintHeight;
