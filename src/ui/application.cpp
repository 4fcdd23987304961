#include "ui/application.h"

#include <objbase.h>
#include <commctrl.h>

#include "ui/form.h"
#include "ui/text_convert.h"

namespace ui {

TApplication* Application = nullptr;

TApplication::TApplication() { Application = this; }

TApplication::~TApplication() {
  hints_.Reset();
  // Forms go in reverse order of creation; the main form, made first, goes last.
  while (!forms_.empty()) forms_.pop_back();
  if (comInitialized_) ::CoUninitialize();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&icc);
  // The shell's folder dialog needs a single-threaded apartment.
  comInitialized_ =
      SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  TForm* created = form.get();
  forms_.push_back(std::move(form));
  if (mainForm_ == nullptr) {
    mainForm_ = created;
    hints_.SetOwner(created->Handle());
  }
  created->AfterConstruction();
}

HWND TApplication::MainWindow() const {
  return mainForm_ != nullptr ? mainForm_->Handle() : nullptr;
}

void TApplication::Run() {
  // A quit asked for during start-up (a second instance) ends the loop at its first turn, before
  // the window was ever shown.
  if (mainForm_ != nullptr && !terminated_) mainForm_->Show();
  MSG msg;
  while (true) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    HandleMessage(msg);
  }
  terminated_ = true;
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      break;
    }
    HandleMessage(msg);
  }
}

void TApplication::HandleMessage(MSG& msg) {
  hints_.Filter(msg);
  for (const auto& form : forms_) {
    HWND window = form->Handle();
    if (window != nullptr && (msg.hwnd == window || ::IsChild(window, msg.hwnd))) {
      if (::IsDialogMessageW(window, &msg)) return;
      break;
    }
  }
  ::TranslateMessage(&msg);
  ::DispatchMessageW(&msg);
}

void TApplication::Terminate() {
  terminated_ = true;
  ::PostQuitMessage(0);
}

int TApplication::MessageBox(const std::u16string& text, const std::u16string& caption,
                             UINT flags) {
  if (MessageBoxOverride) return MessageBoxOverride(text, caption, flags);
  return ::MessageBoxW(MainWindow(), Wide(text), Wide(caption), flags);
}

void TApplication::ShowException(const Exception& error) {
  std::u16string text = error.Message;
  if (!text.empty() && text.back() != u'.') text += u'.';
  std::u16string caption = mainForm_ != nullptr ? mainForm_->Caption() : std::u16string(u"Error");
  MessageBox(text, caption, MB_OK | MB_ICONSTOP);
}

void TApplication::HandleCurrentException() {
  if (Application == nullptr) return;
  try {
    throw;
  } catch (const Exception& error) {
    Application->ShowException(error);
  } catch (const std::bad_alloc&) {
    Application->ShowException(Exception(u"Out of memory"));
  } catch (const std::exception& error) {
    Application->ShowException(Exception(FromUtf8(error.what())));
  } catch (...) {
    Application->ShowException(Exception(u""));
  }
}

}  // namespace ui
