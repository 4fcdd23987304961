// The Load command: choose a folder in the shell's dialog and list it.
#include <algorithm>

#include "app/form1.h"
#include "listing/load_run.h"
#include "core/long_path.h"
#include "core/text.h"
#include "ui/handle.h"
#include "ui/text_convert.h"

namespace {

// FolderPath keeps the first units of the chosen path, zero-terminated; nothing reads it whole.
void KeepFolderPath(wchar_t (&folderPath)[MAX_PATH], const std::u16string& path) {
  std::fill(std::begin(folderPath), std::end(folderPath), L'\0');
  const std::size_t kept = std::min<std::size_t>(path.size(), MAX_PATH - 1);
  std::copy_n(path.begin(), kept, folderPath);
}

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
  if (FAILED(::SHGetMalloc(&ShellMalloc)) || ShellMalloc == nullptr) return;
  // The allocator is released at the end of every click, a cancelled one included.
  struct ReleaseAllocator {
    IMalloc*& allocator;
    ~ReleaseAllocator() {
      allocator->Release();
      allocator = nullptr;
    }
  } release{ShellMalloc};

  BrowseInfo = BROWSEINFOW{};
  BrowseInfo.hwndOwner = Handle();
  BrowseInfo.lpszTitle = L"Wybierz katalog ....";
  BrowseInfo.ulFlags = BIF_BROWSEINCLUDEURLS;
  FolderItem = BrowseForFolder(BrowseInfo);
  if (FolderItem == nullptr) return;

  std::u16string path;
  std::optional<std::u16string> unreadable;
  {
    // The chosen item is freed before the scan, also when reading its path fails.
    struct FreeItem {
      TForm1& form;
      ~FreeItem() {
        form.ShellMalloc->Free(form.FolderItem);
        form.FolderItem = nullptr;
      }
    } freeItem{*this};
    path = ChosenFolderPath(FolderItem);
    if (path.empty()) unreadable = FolderItemName(FolderItem);
  }
  KeepFolderPath(FolderPath, path);
  // A virtual folder has no file-system path: that choice lists nothing, like a cancel. A folder
  // of the file system whose path cannot be read says so.
  if (path.empty()) {
    if (unreadable)
      Owner()->MessageBox(FolderPathErrorText(*unreadable), Caption(), MB_OK | MB_ICONERROR);
    return;
  }

  ListFolder(path);
}

void TForm1::ListFolder(const std::u16string& path, spisator::core::DirectoryEnumeration& entries,
                        spisator::core::FileSizeLookup& sizes) {
  if (Loading()) return;
  // A close asked during the Load is asked again once the Load and its box are over, whichever
  // way they end.
  struct CloseWhenAsked {
    HWND window;
    bool asked = false;
    ~CloseWhenAsked() {
      if (asked) ::PostMessageW(window, WM_CLOSE, 0, 0);
    }
  } close{Handle()};

  spisator::core::ScanOutcome outcome;
  {
    LoadRun run(*this, path, LoadFeedback, close.asked);
    Prefix = Edit1.Caption();
    Suffix = Edit2.Caption();
    ListBox1.Items.Clear();
    // Emptying a list of a million rows takes a second: a look around before the scan begins.
    if (LoadFeedback) run.Continue(0);
    outcome = ScanFolder(path, entries, sizes, LoadFeedback ? &run : nullptr);
  }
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

// A folder dragged from a file manager is listed as if it had been chosen in the dialog; files,
// or several items at once, change nothing.
void TForm1::FormDropFiles(ui::TObject*, const std::vector<std::u16string>& paths) {
  if (paths.size() != 1 || Loading()) return;
  const std::u16string target = spisator::core::ToLongPath(paths[0]);
  const DWORD attributes = ::GetFileAttributesW(ui::Wide(target));
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  KeepFolderPath(FolderPath, paths[0]);
  ListFolder(paths[0]);
}
