// Makes the README's picture: the main window listing a demo folder (given as the only argument),
// saved as a 24-bit BMP (second argument). It runs the program's own window and handlers; only
// the folder dialog is answered by the tool.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "app/form1.h"
#include "ui/handle.h"

namespace {

bool SaveBmp(HWND window, const wchar_t* path) {
  RECT r{};
  ::GetClientRect(window, &r);
  const int width = r.right;
  const int height = r.bottom;
  const ui::WindowDc client(window);
  HDC screen = client.get();
  HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  ::GdiFlush();
  const DWORD stride = static_cast<DWORD>((width * 3 + 3) & ~3);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
  file.bfSize = file.bfOffBits + stride * static_cast<DWORD>(height);
  bool saved = false;
  if (FILE* out = _wfopen(path, L"wb")) {
    saved = fwrite(&file, sizeof(file), 1, out) == 1 &&
            fwrite(&info.bmiHeader, sizeof(info.bmiHeader), 1, out) == 1 &&
            fwrite(bits, stride, static_cast<size_t>(height), out) == static_cast<size_t>(height);
    fclose(out);
  }
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  return saved;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: screenshot <folder> <out.bmp>\n", stderr);
    return 2;
  }
  ui::TApplication application;
  application.Initialize();
  application.CreateForm(Form1);
  Form1->Beep = [](UINT) {};
  const std::wstring folder = argv[1];
  Form1->BrowseForFolder = [&](BROWSEINFOW&) { return ::ILCreateFromPathW(folder.c_str()); };
  Form1->Show();
  Form1->CheckBox1.SetChecked(false);
  Form1->CheckBox3.SetChecked(true);
  Form1->Edit1.SetCaption(u" ");
  Form1->ComboBox1.SetItemIndex(3);
  Form1->Button1.Click();
  // The Load runs beside the window; the picture is of the whole list.
  for (int i = 0; i < 1000 && Form1->Loading(); ++i) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    application.ProcessMessages();
  }
  Form1->ListBox1.SetItemIndex(1);
  for (int i = 0; i < 20; ++i) {
    application.ProcessMessages();
    ::Sleep(20);
  }
  ::RedrawWindow(Form1->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  ::Sleep(200);
  application.ProcessMessages();
  const bool saved = SaveBmp(Form1->Handle(), argv[2]);
  return saved ? 0 : 1;
}
