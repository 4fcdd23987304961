// The application object: creates the forms, runs the message loop, shows what a handler raised,
// and drives the hint window.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "ui/accessibility.h"
#include "ui/exception.h"
#include "ui/hint_controller.h"
#include "ui/types.h"

namespace ui {

class TForm;

// Posted to the main window: show the error that a message sent by the system left behind.
inline constexpr UINT kShowDeferredError = WM_APP + 0x5E;

class TApplication : public TObject {
 public:
  TApplication();
  ~TApplication() override;

  // The process's start: a drive without a medium (an empty card reader) fails the call that
  // touched it instead of showing the system's box; common controls; the COM apartment.
  void Initialize();

  // Allocates the form, stores it in `reference`, then constructs it, so that the reference
  // already designates the form while its constructor runs. The first form is the main form.
  template <typename TFormClass>
  void CreateForm(TFormClass*& reference) {
    void* storage = ::operator new(sizeof(TFormClass));
    reference = static_cast<TFormClass*>(storage);
    TFormClass* form;
    try {
      form = ::new (storage) TFormClass(this);
    } catch (...) {
      reference = nullptr;
      ::operator delete(storage);
      throw;
    }
    AdoptForm(std::unique_ptr<TForm>(form));
  }

  // Shows the main form and processes messages until the application ends.
  void Run();
  // Asks the message loop to end and returns at once.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Handles the messages waiting in the queue, then returns.
  void ProcessMessages();

  // Hides the hint first: no hint stays over a modal box.
  int MessageBox(const std::u16string& text, const std::u16string& caption, UINT flags);
  void ShowException(const Exception& error);
  // Shows the exception in flight (called from a catch block) at once.
  static void HandleCurrentException();
  // The exception in flight, raised while a window handled `msg`. One raised by the user's own
  // action (a command, a key, a click, a close) is shown at once. One raised while the system had
  // a window paint, draw a row, size, activate itself or follow the mouse (or sent by another
  // thread) is shown once, after that message returns: it is posted to the main window, a repeat
  // of it is dropped until the user acts, and while any box is up every error is dropped.
  static void HandleCurrentException(UINT msg);
  // Shows the error left by a system message; the main window calls it for kShowDeferredError.
  void ShowDeferredError();

  TForm* MainForm() const { return mainForm_; }
  HWND MainWindow() const;

  // Stand-in for the modal message box, for tests only: given text, caption and flags, it returns
  // the button code that a user would have pressed.
  std::function<int(const std::u16string&, const std::u16string&, UINT)> MessageBoxOverride;

  // The hint machinery.
  HintController& Hints() { return hints_; }
  // The names and descriptions that screen readers say for the controls.
  AccessibleAnnotation& Accessibility() { return accessibility_; }

 private:
  void AdoptForm(std::unique_ptr<TForm> form);
  void HandleMessage(MSG& msg);
  void DeferError(std::u16string message);

  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  bool comInitialized_ = false;
  HintController hints_;
  AccessibleAnnotation accessibility_;
  int boxesUp_ = 0;                             // boxes of MessageBox not yet answered
  std::optional<std::u16string> deferred_;      // posted, not yet shown
  std::optional<std::u16string> lastDeferred_;  // shown; not again until the user acts
};

// The application object of the process, set while one exists.
extern TApplication* Application;

}  // namespace ui
