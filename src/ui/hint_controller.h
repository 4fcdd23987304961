// The hint machinery: the class the application makes its hint window of (HintWindowClass) and
// the controller that decides when a hint is shown and hidden.
#pragma once

#include <windows.h>

#include <memory>

#include "ui/hint_window.h"
#include "ui/types.h"

namespace ui {

class TWinControl;

// The class of the application's hint window, as a factory whose identity tells classes apart.
struct THintWindowClass {
  std::unique_ptr<THintWindow> (*Create)() = nullptr;
  friend bool operator==(const THintWindowClass&, const THintWindowClass&) = default;
};

template <typename T>
THintWindowClass HintWindowClassOf() {
  return THintWindowClass{[]() -> std::unique_ptr<THintWindow> { return std::make_unique<T>(); }};
}

// The class the application makes its hint window of; takes effect at the next hint shown.
extern THintWindowClass HintWindowClass;

// Decides when a hint shows and hides: a control with ShowHint and a non-empty Hint under the
// mouse for HintPause ms shows it, while a window of the program is the foreground window and
// no modal box or dialog is up; leaving the control, HintHidePause ms, a click or a key hide it.
class HintController {
 public:
  static constexpr UINT kHintPause = 500;
  static constexpr UINT kHintHidePause = 5000;

  // Looks at every message before it is dispatched.
  void Filter(const MSG& msg);
  void SetOwner(HWND owner) { owner_ = owner; }
  void Hide();
  void Reset();

  THintWindow* Window() const { return window_.get(); }
  // Shows the hint of `control` at once, as the show timer would.
  void ShowHintFor(TWinControl& control, POINT cursor);

 private:
  void StartTimer(UINT_PTR id, UINT ms);
  void StopTimer(UINT_PTR id);
  void MouseOver(HWND window);
  bool MayShow() const;

  HWND owner_ = nullptr;
  TWinControl* control_ = nullptr;
  bool shown_ = false;
  bool done_ = false;  // shown once for this control; waits for the mouse to leave
  THintWindowClass class_{};
  std::unique_ptr<THintWindow> window_;
};

}  // namespace ui
