// The Load command: choose a folder in the shell's dialog and list it.
#include "app/form1.h"
#include "listing/load_run.h"
#include "core/long_path.h"
#include "core/text.h"
#include "ui/handle.h"
#include "ui/text_convert.h"

namespace {

// The system's own description of `error`, in the user's language, as one sentence.
std::u16string SystemErrorText(std::uint32_t error) {
  wchar_t* raw = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
  const ui::UniqueLocal owner(raw);
  std::u16string text = length != 0 ? ui::FromWide(raw) : std::u16string();
  // The system's texts end in a full stop and a line break, or in neither.
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ' ||
                           text.back() == u'.'))
    text.pop_back();
  if (text.empty()) {
    text = u"błąd systemu ";
    spisator::core::AppendDecimal(text, error);
  }
  return text + u'.';
}

}  // namespace

std::u16string TForm1::FolderReadErrorText(const std::u16string& path, std::uint32_t error) {
  return u"Nie można odczytać katalogu „" + path + u"”: " + SystemErrorText(error);
}

void TForm1::Button1Click(ui::TObject*) {
  // Only a message sent while a Load runs can get here then; that Load goes on.
  if (Loading()) return;
  IMalloc* ShellMalloc = nullptr;
  if (FAILED(::SHGetMalloc(&ShellMalloc)) || ShellMalloc == nullptr) return;
  // The allocator is released at the end of every click, a cancelled one included.
  struct ReleaseAllocator {
    IMalloc* allocator;
    ~ReleaseAllocator() { allocator->Release(); }
  } release{ShellMalloc};

  BROWSEINFOW BrowseInfo{};
  BrowseInfo.hwndOwner = Handle();
  BrowseInfo.lpszTitle = L"Wybierz katalog ....";
  BrowseInfo.ulFlags = BIF_BROWSEINCLUDEURLS;
  PIDLIST_ABSOLUTE folderItem = BrowseForFolder(BrowseInfo);
  if (folderItem == nullptr) return;

  std::u16string path;
  std::optional<std::u16string> unreadable;
  {
    // The chosen item is freed before the scan, also when reading its path fails.
    struct FreeItem {
      IMalloc* allocator;
      PIDLIST_ABSOLUTE item;
      ~FreeItem() { allocator->Free(item); }
    } freeItem{ShellMalloc, folderItem};
    path = ChosenFolderPath(folderItem);
    if (path.empty()) unreadable = FolderItemName(folderItem);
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
                        std::shared_ptr<spisator::core::FileSizeLookup> sizes) {
  if (Loading()) return;
  Prefix = Edit1.Caption();
  Suffix = Edit2.Caption();
  // The list is emptied by the Load, a slice at a time, before its first row is added.
  ScanFolder(path, std::move(entries), std::move(sizes));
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
  EndLoad();
}

void TForm1::EndLoad() {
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

// A folder dragged from a file manager is listed as if it had been chosen in the dialog; files,
// or several items at once, change nothing.
void TForm1::FormDropFiles(ui::TObject*, const std::vector<std::u16string>& paths) {
  if (paths.size() != 1 || Loading()) return;
  const std::u16string target = spisator::core::ToLongPath(paths[0]);
  const DWORD attributes = ::GetFileAttributesW(ui::Wide(target));
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  ListFolder(paths[0]);
}
