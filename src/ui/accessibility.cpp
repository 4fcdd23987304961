/*
 * Gives windows names, descriptions and row descriptions through the system's annotation service,
 * which is created on the first request that needs it. Each annotation taken is recorded with its
 * window, and clearing works from those records. Row texts are not stored: a COM server kept for
 * the list calls back when a row is asked for, so clearing also cuts that server from its
 * callback.
 */
#include "ui/accessibility.h"

#include <oleauto.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "ui/text_convert.h"

namespace ui {

namespace {

// The system asks it for the description of a row by the row's identity string, which the service
// decomposes into the window, the object and the child (the row's index plus one). A COM object
// goes through Release, never through a delete of its interface, whose destructor is not virtual.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class RowDescriptionServer final : public IAccPropServer {
 public:
  RowDescriptionServer(IAccPropServices* services, TRowDescription describe)
      : services_(services), describe_(std::move(describe)) {
    // The server can outlive the annotation object while a reader still holds it, so it keeps its
    // own reference to the service until its destructor.
    services_->AddRef();
  }
  RowDescriptionServer(const RowDescriptionServer&) = delete;
  RowDescriptionServer& operator=(const RowDescriptionServer&) = delete;

  // Once the callback is empty, GetPropValue answers that there is no property, so a late question
  // no longer reaches the list's owner.
  void Disconnect() { describe_ = nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (::IsEqualIID(iid, IID_IUnknown) || ::IsEqualIID(iid, IID_IAccPropServer)) {
      *object = static_cast<IAccPropServer*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE GetPropValue(const BYTE* identity, DWORD length, MSAAPROPID property,
                                         VARIANT* value, BOOL* hasProperty) override {
    if (value == nullptr || hasProperty == nullptr) return E_POINTER;
    ::VariantInit(value);
    *hasProperty = FALSE;
    // S_OK with the flag still FALSE means no description from here; other properties and a
    // disconnected server end this way.
    if (!::IsEqualGUID(property, PROPID_ACC_DESCRIPTION) || !describe_) return S_OK;
    HWND window = nullptr;
    DWORD object = 0;
    DWORD child = CHILDID_SELF;
    if (FAILED(
            services_->DecomposeHwndIdentityString(identity, length, &window, &object, &child)) ||
        child == CHILDID_SELF)
      return S_OK;
    try {
      // Child numbers start at 1 and rows at 0, so child 3 asks for row 2; 0 is the list itself
      // and was turned away above.
      const std::optional<std::u16string> text = describe_(static_cast<int>(child) - 1);
      if (!text) return S_OK;
      value->bstrVal = ::SysAllocStringLen(Wide(*text), static_cast<UINT>(text->size()));
      if (value->bstrVal == nullptr) return E_OUTOFMEMORY;
      // Set only after the allocation succeeded, so a failure leaves the variant empty; on success
      // the string is the caller's to free.
      value->vt = VT_BSTR;
      *hasProperty = TRUE;
      return S_OK;
    } catch (...) {
      return E_FAIL;  // no exception crosses into the caller's code
    }
  }

 private:
  ~RowDescriptionServer() { services_->Release(); }

  std::atomic<ULONG> references_{1};
  IAccPropServices* services_;
  TRowDescription describe_;
};
#pragma GCC diagnostic pop

}  // namespace

AccessibleAnnotation::~AccessibleAnnotation() { Release(); }

// Each Clear removes all records of its window, even when the service refuses, so the loop ends.
// The service is let go only afterwards because Clear needs it.
void AccessibleAnnotation::Release() {
  while (!annotated_.empty()) Clear(annotated_.back().window);
  services_.reset();
  tried_ = true;  // not made again for what comes after
  if (ReleaseOverride) ReleaseOverride();
}

IAccPropServices* AccessibleAnnotation::Services() {
  if (!tried_) {
    // Set before the attempt, so a failed one counts too and later calls return null at once.
    tried_ = true;
    IAccPropServices* raw = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IAccPropServices, reinterpret_cast<void**>(&raw))))
      services_.reset(raw);
  }
  return services_.get();
}

bool AccessibleAnnotation::Set(HWND window, const GUID& property, std::u16string_view text) {
  bool taken = false;
  if (Override) {
    taken = Override(window, property, text);
  } else if (IAccPropServices* services = Services()) {
    const std::u16string value(text);
    taken = SUCCEEDED(services->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT),
                                               CHILDID_SELF, property, Wide(value)));
  }
  if (taken) annotated_.push_back({window, property, false});
  return taken;
}

bool AccessibleAnnotation::SetRowDescriptions(HWND window, TRowDescription describe) {
  bool taken = false;
  if (RowDescriptionsOverride) {
    taken = RowDescriptionsOverride(window, describe);
  } else if (IAccPropServices* services = Services()) {
    UniqueCom<IAccPropServer> server(new RowDescriptionServer(services, std::move(describe)));
    MSAAPROPID property = PROPID_ACC_DESCRIPTION;
    taken = SUCCEEDED(services->SetHwndPropServer(window, static_cast<DWORD>(OBJID_CLIENT),
                                                  CHILDID_SELF, &property, 1, server.get(),
                                                  ANNO_CONTAINER));
    // Kept so that Forget can find the server by its window; a refused one is released at the end
    // of this block.
    if (taken) servers_.emplace_back(window, std::move(server));
  }
  if (taken) annotated_.push_back({window, PROPID_ACC_DESCRIPTION, true});
  return taken;
}

// A property set twice has two records but is passed once: two names and one description give two
// GUIDs.
void AccessibleAnnotation::Clear(HWND window) {
  std::vector<GUID> properties;
  for (const Annotated& a : annotated_)
    if (a.window == window &&
        std::none_of(properties.begin(), properties.end(),
                     [&](const GUID& p) { return ::IsEqualGUID(p, a.property); }))
      properties.push_back(a.property);
  if (properties.empty()) return;
  if (ClearOverride) {
    ClearOverride(window, properties);
  } else if (services_) {
    services_.get()->ClearHwndProps(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                    properties.data(), static_cast<int>(properties.size()));
  }
  Forget(window);
}

void AccessibleAnnotation::Forget(HWND window) {
  std::erase_if(annotated_, [window](const Annotated& a) { return a.window == window; });
  // Disconnect comes before the erase, which drops only the reference held here. The cast holds
  // because SetRowDescriptions stores no other class.
  for (auto& [list, server] : servers_)
    if (list == window) static_cast<RowDescriptionServer*>(server.get())->Disconnect();
  std::erase_if(servers_, [window](const auto& entry) { return entry.first == window; });
}

}  // namespace ui
