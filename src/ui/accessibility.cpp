#include "ui/accessibility.h"

#include <string>

#include "ui/text_convert.h"

namespace ui {

bool AccessibleAnnotation::Set(HWND window, const GUID& property, std::u16string_view text) {
  if (Override) return Override(window, property, text);
  if (!tried_) {
    tried_ = true;
    IAccPropServices* raw = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IAccPropServices, reinterpret_cast<void**>(&raw))))
      services_.reset(raw);
  }
  if (!services_) return false;
  const std::u16string value(text);
  return SUCCEEDED(services_.get()->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT),
                                                   CHILDID_SELF, property, Wide(value)));
}

}  // namespace ui
