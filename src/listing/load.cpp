// The Load command: choose a folder in the shell's dialog and list it.
#include <algorithm>

#include "app/form1.h"
#include "ui/text_convert.h"

void TForm1::Button1Click(ui::TObject*) {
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

  std::fill(std::begin(FolderPath), std::end(FolderPath), L'\0');
  const bool hasPath = ::SHGetPathFromIDListW(FolderItem, FolderPath) != FALSE;
  ShellMalloc->Free(FolderItem);
  FolderItem = nullptr;
  // A virtual folder has no file-system path: that choice lists nothing, like a cancel.
  if (!hasPath || FolderPath[0] == L'\0') return;

  ListFolder(ui::FromWide(FolderPath));
}

void TForm1::ListFolder(const std::u16string& path) {
  Prefix = Edit1.Text();
  Suffix = Edit2.Text();
  ListBox1.Items.Clear();
  ScanFolder(path);
  Label1.SetCaption(path);
  Label1.Hint = Label1.Caption();
  Beep(MB_ICONINFORMATION);
}

// A folder dragged from a file manager is listed as if it had been chosen in the dialog; files,
// or several items at once, change nothing.
void TForm1::FormDropFiles(ui::TObject*, const std::vector<std::u16string>& paths) {
  if (paths.size() != 1) return;
  const DWORD attributes = ::GetFileAttributesW(reinterpret_cast<const wchar_t*>(paths[0].c_str()));
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  std::fill(std::begin(FolderPath), std::end(FolderPath), L'\0');
  if (paths[0].size() < MAX_PATH) std::copy(paths[0].begin(), paths[0].end(), FolderPath);
  ListFolder(paths[0]);
}
