#include "ui/application.h"

#include <objbase.h>
#include <commctrl.h>

#include "core/scope_exit.h"
#include "ui/form.h"
#include "ui/text_convert.h"

namespace ui {

TApplication* Application = nullptr;

namespace {

// Messages of the user's own actions: commands, keys, mouse buttons and wheels, a close, a drop.
bool IsUserAction(UINT msg) {
  switch (msg) {
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_CLOSE:
    case WM_DROPFILES:
    case WM_CONTEXTMENU:
    case WM_HOTKEY:
      return true;
    default:
      break;
  }
  if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) return true;
  // Every mouse message but the moves, which the system also makes up when windows change
  // beneath the cursor (a box that goes is one).
  if (msg >= WM_LBUTTONDOWN && msg <= WM_MOUSELAST) return true;
  return (msg >= WM_NCLBUTTONDOWN && msg <= WM_NCMBUTTONDBLCLK) ||
         (msg >= WM_NCXBUTTONDOWN && msg <= WM_NCXBUTTONDBLCLK);
}

// A key or a button pressed: the user acts again, so an error seen before may be shown again.
bool IsPress(UINT msg) {
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_NCXBUTTONDOWN:
      return true;
    default:
      return false;
  }
}

// The exception in flight as the application shows it.
Exception CurrentException() {
  try {
    throw;
  } catch (const Exception& error) {
    return error;
  } catch (const std::bad_alloc&) {
    return Exception(u"Out of memory");
  } catch (const std::exception& error) {
    return Exception(FromUtf8(error.what()));
  } catch (...) {
    return Exception(u"");
  }
}

}  // namespace

TApplication::TApplication() { Application = this; }

TApplication::~TApplication() {
  hints_.Reset();
  // Forms go in reverse order of creation; the main form, made first, goes last. Their controls
  // take back their annotations as they go, so the service is released after them, before COM.
  while (!forms_.empty()) forms_.pop_back();
  accessibility_.Release();
  if (comInitialized_) ::CoUninitialize();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  // The program names what it could not read in its own error box.
  ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS);
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&icc);
  // The shell's folder dialog needs a single-threaded apartment, entered once.
  if (!comInitialized_)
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
  if (IsPress(msg.message)) lastDeferred_.reset();
  // Before the main window exists the error is posted to the thread.
  if (msg.hwnd == nullptr && msg.message == kShowDeferredError) {
    ShowDeferredError();
    return;
  }
  try {
    hints_.Filter(msg);
  } catch (...) {
    // The hint machinery failed (its window could not be made): shown, and the loop goes on.
    HandleCurrentException(msg.message);
  }
  for (const auto& form : forms_) {
    HWND window = form->Handle();
    if (window != nullptr && (msg.hwnd == window || ::IsChild(window, msg.hwnd))) {
      try {
        if (form->PreTranslateMessage(msg)) return;
      } catch (...) {
        HandleCurrentException(msg.message);
        return;
      }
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
  hints_.Hide();
  ++boxesUp_;
  const spisator::core::ScopeExit up([this] { --boxesUp_; });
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
  const Exception error = CurrentException();
  if (Application->boxesUp_ > 0) return;
  Application->ShowException(error);
}

void TApplication::HandleCurrentException(UINT msg) {
  if (Application == nullptr) return;
  if (IsUserAction(msg) && !::InSendMessage()) {
    HandleCurrentException();
    return;
  }
  Application->DeferError(CurrentException().Message);
}

// A box shown from inside a paint would have the window painted again while the box is up and
// after it goes, raising the same error each time: the error waits until the message returns.
void TApplication::DeferError(std::u16string message) {
  if (boxesUp_ > 0 || deferred_ || message == lastDeferred_) return;
  // The main window shows it whichever loop runs, a modal box's or a dialog's included.
  if (!::PostMessageW(MainWindow(), kShowDeferredError, 0, 0)) return;
  deferred_ = std::move(message);
}

void TApplication::ShowDeferredError() {
  if (!deferred_) return;
  std::u16string message = std::move(*deferred_);
  deferred_.reset();
  lastDeferred_ = message;
  if (boxesUp_ > 0) return;
  ShowException(Exception(std::move(message)));
}

}  // namespace ui
