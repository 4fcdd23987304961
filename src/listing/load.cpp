// The Load command: choose a folder in the shell's dialog and list it.
#include "listing/load.h"

#include <shlobj.h>

#include "app/form1.h"
#include "listing/file_system.h"
#include "listing/folder_check.h"
#include "listing/folder_item.h"
#include "listing/load_run.h"
#include "ui/handle.h"
#include "ui/system_error.h"

std::u16string FolderReadErrorText(const std::u16string& path, std::uint32_t error) {
  return u"Nie można odczytać katalogu „" + path + u"”: " +
         ui::SystemErrorText(error, u"błąd systemu") + u'.';
}

void TForm1::Button1Click(ui::TObject*) {
  // Only a message sent while a Load runs can get here then; that Load goes on.
  if (Loading()) return;
  BROWSEINFOW BrowseInfo{};
  BrowseInfo.hwndOwner = Handle();
  BrowseInfo.lpszTitle = L"Wybierz katalog ....";
  BrowseInfo.ulFlags = BIF_BROWSEINCLUDEURLS;

  std::u16string path;
  std::optional<std::u16string> unreadable;
  {
    // The chosen item comes from the shell's allocator (the COM task allocator) and is freed
    // before the scan, also when reading its path fails.
    const ui::UniqueItemList folderItem(BrowseForFolder(BrowseInfo));
    if (!folderItem) return;
    path = ChosenFolderPath(folderItem.get());
    if (path.empty()) unreadable = FolderItemName(folderItem.get());
  }
  // A virtual folder has no file-system path: that choice lists nothing, like a cancel. A folder
  // of the file system whose path cannot be read says so.
  if (path.empty()) {
    if (unreadable)
      Owner()->MessageBox(FolderPathErrorText(*unreadable), Caption(), MB_OK | MB_ICONERROR);
    return;
  }

  ListFolder(path);
}

void TForm1::ListFolder(const std::u16string& path,
                        std::shared_ptr<spisator::core::DirectoryEnumeration> entries,
                        std::shared_ptr<spisator::core::FileSizeLookup> sizes,
                        std::shared_ptr<const FolderCheck> check) {
  if (Loading()) return;
  Prefix = Edit1.Caption();
  Suffix = Edit2.Caption();
  // The list is emptied by the Load, a slice at a time, before its first row is added.
  ScanFolder(path, std::move(entries), std::move(sizes), std::move(check));
}

void TForm1::OnLoadRowsReady() {
  if (load_ == nullptr) return;  // a late word from a Load that was stopped
  bool ended = false;
  try {
    ended = load_->TakeRows();
  } catch (...) {
    // What stopped the Load (no memory for more rows) is shown; the rows so far stay.
    StopLoad();
    throw;
  }
  if (ended) EndLoad();
}

void TForm1::StopLoad() {
  if (load_ == nullptr) return;
  load_->Stop();
  // The previous listing's rows go on going a slice at a time, with the window answering in
  // between; the Load ends when the last of them has gone.
  if (load_->Emptying()) return;
  EndLoad();
}

void TForm1::EndLoad() {
  if (!load_->Listing()) {
    // A dropped file or a path that is not there, or a stop before the reader knew: the window
    // is as it was.
    load_.reset();
    RefreshCursor();
    return;
  }
  const spisator::core::ScanOutcome outcome = load_->Outcome();
  const std::u16string path = load_->Path();
  load_.reset();
  RefreshCursor();
  Label1.SetCaption(path);
  Label1.Hint = Label1.Caption();
  // Only a complete listing beeps; a folder that could not be read to its end says why, and a
  // Load stopped with Esc ends quietly. The rows read until then stay in both cases.
  if (outcome.end == spisator::core::ScanEnd::kComplete) {
    Beep(MB_ICONINFORMATION);
  } else if (outcome.end == spisator::core::ScanEnd::kFailed) {
    Owner()->MessageBox(FolderReadErrorText(path, outcome.errorCode), Caption(),
                        MB_OK | MB_ICONERROR);
  }
}

void TForm1::RefreshCursor() {
  POINT at{};
  if (!::GetCursorPos(&at)) return;
  HWND under = ::WindowFromPoint(at);
  if (under != Handle() && !::IsChild(Handle(), under)) return;
  const LRESULT hit = ::SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
  ::SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                 MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

// Esc stops a running Load wherever the focus is in the window; it reaches no control then.
bool TForm1::PreTranslateMessage(const MSG& message) {
  if (load_ == nullptr || message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE)
    return false;
  StopLoad();
  return true;
}

// A folder dragged from a file manager is listed as if it had been chosen in the dialog; a file,
// a path that is not there, or several items at once change nothing. Whether it is a folder the
// Load's reader finds out: asked here, a share that has gone would keep the window waiting.
void TForm1::FormDropFiles(ui::TObject*, const std::vector<std::u16string>& paths) {
  if (paths.size() != 1 || Loading()) return;
  const HWND window = Handle();
  auto check = std::make_shared<FolderCheck>(
      paths[0], [window, post = PostLoadMessage] { post(window, LoadRun::kRowsReady, 0, 0); });
  ListFolder(paths[0], FileSystemEntries(check), FileSystemSizes(), check);
}
