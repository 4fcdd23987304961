// The start of a Load: a folder chosen in the shell's dialog or dropped on the window, the
// prefix, the suffix and the options taken once, and the pipeline started beside the window.
// The running Load and its end follow in load_run.cpp.
#include "listing/load.h"

#include <shlobj.h>

#include <memory>
#include <utility>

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
  BROWSEINFOW browseInfo{};
  browseInfo.hwndOwner = Handle();
  browseInfo.lpszTitle = L"Wybierz katalog ....";
  browseInfo.ulFlags = BIF_BROWSEINCLUDEURLS;

  std::u16string path;
  std::optional<std::u16string> unreadable;
  {
    // The chosen item comes from the shell's allocator (the COM task allocator) and is freed
    // before the scan, also when reading its path fails.
    const ui::UniqueItemList folderItem(BrowseForFolder(browseInfo));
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

void TForm1::ListFolder(const std::u16string& path) {
  ListFolder(path, FileSystemEntries(), FileSystemSizes());
}

void TForm1::ListFolder(const std::u16string& path,
                        std::shared_ptr<core::DirectoryEnumeration> entries,
                        std::shared_ptr<core::FileSizeLookup> sizes,
                        std::shared_ptr<const FolderCheck> check) {
  if (Loading()) return;
  Prefix = Edit1.Caption();
  Suffix = Edit2.Caption();
  // The list is emptied by the Load, a slice at a time, before its first row is added.
  ScanFolder(path, std::move(entries), std::move(sizes), std::move(check));
}

void TForm1::ScanFolder(const std::u16string& folderPath,
                        std::shared_ptr<core::DirectoryEnumeration> entries,
                        std::shared_ptr<core::FileSizeLookup> sizes,
                        std::shared_ptr<const FolderCheck> check) {
  // Taken once, here: what the user changes while the Load runs counts for the next one.
  core::ScanOptions options;
  options.listFolders = CheckBox1.Checked();
  options.includeSystemFolders = CheckBox2.Checked();
  options.numbered = CheckBox3.Checked();
  options.anchorForm = CheckBox4.Checked();
  options.anchorWithoutExtension = CheckBox5.Checked();
  options.excludeExtensions = CheckBox6.Checked();
  options.prefix = Prefix;
  options.suffix = Suffix;
  options.extensionLines = Memo1.Lines.Lines();
  options.decimalSeparator = UserDecimalSeparator();

  const HWND window = Handle();
  // The Load's threads keep the window's priority. Below it they would get only what other work
  // leaves them: with every processor busy a Load took many times as long (BENCHMARKS.md), and
  // the window, whose thread never waits for theirs, answered no sooner.
  core::LoadSettings settings = LoadSettings;
  auto pipeline = std::make_unique<core::LoadPipeline>(
      folderPath, std::move(options), std::move(entries), std::move(sizes), std::move(settings),
      [window, post = PostLoadMessage] { post(window, LoadRun::kRowsReady, 0, 0); });
  load_ = std::make_unique<LoadRun>(*this, folderPath, LoadFeedback, std::move(pipeline),
                                    std::move(check));
  RefreshCursor();
}
