// Entry point: one application object, one main window, exit status 0 in every case.
#include <windows.h>

#include "app/form1.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  ui::TApplication application;
  try {
    // First of all: no system box for a drive without a medium (see Initialize).
    ui::Application->Initialize();
    ui::Application->CreateForm(Form1);
    ui::Application->Run();
  } catch (const ui::Exception& error) {
    ui::Application->ShowException(error);
  } catch (...) {
    ui::Application->ShowException(ui::Exception(u""));
  }
  return 0;
}
