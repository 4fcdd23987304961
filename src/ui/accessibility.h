// What a screen reader says for a control beyond its own text: a name and a description, given to
// the system's accessibility annotation service (IAccPropServices), and the descriptions of a
// list's rows, given by a callback as a reader asks. Without the service (older systems, Wine) the
// controls keep only what the system infers for them.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/handle.h"

namespace ui {

// The description of a list's row `index` (from 0), or none.
using TRowDescription = std::function<std::optional<std::u16string>(int index)>;

class AccessibleAnnotation {
 public:
  AccessibleAnnotation() = default;
  // Takes back what is still annotated, then releases the service.
  ~AccessibleAnnotation();
  AccessibleAnnotation(const AccessibleAnnotation&) = delete;
  AccessibleAnnotation& operator=(const AccessibleAnnotation&) = delete;

  // Annotates the client object of `window` with `property` (PROPID_ACC_NAME,
  // PROPID_ACC_DESCRIPTION); false when the system does not take it.
  bool Set(HWND window, const GUID& property, std::u16string_view text);
  // Gives each row of the list `window` the description `describe` has for it
  // (PROPID_ACC_DESCRIPTION of its children, ANNO_CONTAINER), asked when a reader reads the row;
  // false when the system does not take it.
  bool SetRowDescriptions(HWND window, TRowDescription describe);
  // Takes back every annotation of `window`: called while the window still exists, before it is
  // destroyed.
  void Clear(HWND window);
  // Takes back what is still annotated and releases the service; the application calls it once
  // its windows are gone, before it leaves COM.
  void Release();

  // Stand-ins for the system's service, for tests only: they receive what would be annotated and
  // cleared.
  std::function<bool(HWND, const GUID&, std::u16string_view)> Override;
  std::function<bool(HWND, const TRowDescription&)> RowDescriptionsOverride;
  std::function<void(HWND, const std::vector<GUID>&)> ClearOverride;
  // Told when the service is released (Release, after it has taken back what was left).
  std::function<void()> ReleaseOverride;

 private:
  struct Annotated {
    HWND window;
    GUID property;
    bool rows;  // the children's, by a server
  };
  IAccPropServices* Services();
  void Forget(HWND window);

  UniqueCom<IAccPropServices> services_;
  bool tried_ = false;  // made at most once: where it is missing, asking again costs every call
  std::vector<Annotated> annotated_;
  // The servers of the lists' rows; each is cut from its callback when its list is cleared, in
  // case a reader still holds it.
  std::vector<std::pair<HWND, UniqueCom<IAccPropServer>>> servers_;
};

}  // namespace ui
