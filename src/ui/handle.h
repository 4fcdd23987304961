// Move-only owners for Win32 handles and GDI objects: every handle the program takes has exactly
// one owner, which gives it back on every path.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <shtypes.h>

#include <utility>

namespace ui {

template <typename Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() noexcept = default;
  explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  Handle get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != Traits::Invalid(); }

  Handle release() noexcept { return std::exchange(handle_, Traits::Invalid()); }
  void reset(Handle handle = Traits::Invalid()) noexcept {
    Handle old = std::exchange(handle_, handle);
    if (old != Traits::Invalid()) Traits::Close(old);
  }

 private:
  Handle handle_ = Traits::Invalid();
};

template <typename H>
struct GdiObjectTraits {
  using Handle = H;
  static H Invalid() noexcept { return nullptr; }
  static void Close(H h) noexcept { ::DeleteObject(h); }
};

// CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null.
struct FileHandleTraits {
  using Handle = HANDLE;
  static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) noexcept { ::CloseHandle(h); }
};

// Kernel objects that report failure as null (OpenThread, CreateEventW, ...).
struct KernelHandleTraits {
  using Handle = HANDLE;
  static HANDLE Invalid() noexcept { return nullptr; }
  static void Close(HANDLE h) noexcept { ::CloseHandle(h); }
};

struct FindHandleTraits {
  using Handle = HANDLE;
  static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) noexcept { ::FindClose(h); }
};

struct GlobalMemoryTraits {
  using Handle = HGLOBAL;
  static HGLOBAL Invalid() noexcept { return nullptr; }
  static void Close(HGLOBAL h) noexcept { ::GlobalFree(h); }
};

// FormatMessageW's FORMAT_MESSAGE_ALLOCATE_BUFFER hands out LocalAlloc memory.
struct LocalMemoryTraits {
  using Handle = HLOCAL;
  static HLOCAL Invalid() noexcept { return nullptr; }
  static void Close(HLOCAL h) noexcept { ::LocalFree(h); }
};

// What the shell and COM hand out with CoTaskMemAlloc: display names, item lists.
template <typename T>
struct CoTaskMemoryTraits {
  using Handle = T*;
  static T* Invalid() noexcept { return nullptr; }
  static void Close(T* memory) noexcept { ::CoTaskMemFree(memory); }
};

// One reference to a COM object, released once.
template <typename T>
struct ComReferenceTraits {
  using Handle = T*;
  static T* Invalid() noexcept { return nullptr; }
  static void Close(T* object) noexcept { object->Release(); }
};

using UniqueFont = UniqueHandle<GdiObjectTraits<HFONT>>;
using UniqueBrush = UniqueHandle<GdiObjectTraits<HBRUSH>>;
using UniqueFile = UniqueHandle<FileHandleTraits>;
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueFind = UniqueHandle<FindHandleTraits>;
using UniqueGlobal = UniqueHandle<GlobalMemoryTraits>;
using UniqueLocal = UniqueHandle<LocalMemoryTraits>;
using UniqueCoTaskText = UniqueHandle<CoTaskMemoryTraits<wchar_t>>;
using UniqueItemList = UniqueHandle<CoTaskMemoryTraits<ITEMIDLIST>>;
template <typename T>
using UniqueCom = UniqueHandle<ComReferenceTraits<T>>;

// Puts the previously selected object back into the device context when it goes out of scope.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(::SelectObject(dc, object)) {}
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  ~SelectedObject() {
    if (old_ != nullptr && old_ != HGDI_ERROR) ::SelectObject(dc_, old_);
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// SaveDC in the constructor, RestoreDC in the destructor: colours, modes, the selected objects
// and the clipping of the device context come back as they were.
class SavedDc {
 public:
  explicit SavedDc(HDC dc) noexcept : dc_(dc), saved_(::SaveDC(dc)) {}
  SavedDc(const SavedDc&) = delete;
  SavedDc& operator=(const SavedDc&) = delete;
  ~SavedDc() {
    if (saved_ != 0) ::RestoreDC(dc_, saved_);
  }

 private:
  HDC dc_;
  int saved_;
};

// The device context of the screen or of a window, released with ReleaseDC: of its client area
// (GetDC), or of the whole window, its frame included (GetWindowDC).
enum class DcArea { Client, Whole };

class WindowDc {
 public:
  explicit WindowDc(HWND window, DcArea area = DcArea::Client) noexcept
      : window_(window), dc_(area == DcArea::Whole ? ::GetWindowDC(window) : ::GetDC(window)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() {
    if (dc_ != nullptr) ::ReleaseDC(window_, dc_);
  }
  HDC get() const noexcept { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// BeginPaint in the constructor, EndPaint in the destructor.
class PaintDc {
 public:
  explicit PaintDc(HWND window) noexcept : window_(window) { dc_ = ::BeginPaint(window, &ps_); }
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  ~PaintDc() { ::EndPaint(window_, &ps_); }
  HDC get() const noexcept { return dc_; }
  const RECT& UpdateRect() const noexcept { return ps_.rcPaint; }

 private:
  HWND window_;
  PAINTSTRUCT ps_{};
  HDC dc_ = nullptr;
};

}  // namespace ui
