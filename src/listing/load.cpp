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

  Prefix = Edit1.Text();
  Suffix = Edit2.Text();
  ListBox1.Items.Clear();
  const std::u16string path = ui::FromWide(FolderPath);
  ScanFolder(path);
  Label1.SetCaption(path);
  Label1.Hint = Label1.Caption();
  Beep(MB_ICONINFORMATION);
}
