// What a screen reader says for a control beyond its own text: a name and a description, given to
// the system's accessibility annotation service (IAccPropServices). Without the service (older
// systems, Wine) the controls keep only what the system infers for them.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <functional>
#include <string_view>

#include "ui/handle.h"

namespace ui {

class AccessibleAnnotation {
 public:
  // Annotates the client object of `window` with `property` (PROPID_ACC_NAME,
  // PROPID_ACC_DESCRIPTION); false when the system does not take it.
  bool Set(HWND window, const GUID& property, std::u16string_view text);

  // Stand-in for the system's service, for tests only: it receives what would be annotated.
  std::function<bool(HWND, const GUID&, std::u16string_view)> Override;

 private:
  UniqueCom<IAccPropServices> services_;
  bool tried_ = false;  // made at most once: where it is missing, asking again costs every call
};

}  // namespace ui
