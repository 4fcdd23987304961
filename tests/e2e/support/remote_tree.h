/*
 * Reads and drives a tree view owned by another process through TVM_ messages. Item handles travel
 * as plain message values, while item text goes through one block allocated in that process: a
 * request is written there, the control puts the text behind it, and the result is copied back.
 * Each text read reuses the block, so Valid() must hold before Text or Names is called.
 */
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

namespace e2e {

// A block of memory inside the program's process, for messages whose pointers are not carried
// across processes (the tree view's).
class RemoteMemory {
 public:
  RemoteMemory(HANDLE process, SIZE_T size) : process_(process) {
    base_ = static_cast<char*>(
        ::VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  }
  ~RemoteMemory() {
    // MEM_RELEASE demands a size of 0 and frees the whole reservation. The process handle is only
    // borrowed, so it must still be open here.
    if (base_ != nullptr) ::VirtualFreeEx(process_, base_, 0, MEM_RELEASE);
  }
  // A copy would free the same remote block a second time.
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;

  bool Valid() const { return base_ != nullptr; }
  char* At(SIZE_T offset) const { return base_ + offset; }
  bool Write(SIZE_T offset, const void* data, SIZE_T size) const {
    return ::WriteProcessMemory(process_, base_ + offset, data, size, nullptr) != FALSE;
  }
  bool Read(SIZE_T offset, void* data, SIZE_T size) const {
    return ::ReadProcessMemory(process_, base_ + offset, data, size, nullptr) != FALSE;
  }

 private:
  HANDLE process_;
  char* base_ = nullptr;
};

// The folder dialog's tree view, read and driven from outside.
class RemoteTree {
 public:
  RemoteTree(HWND tree, HANDLE process) : tree_(tree), memory_(process, 4096) {}
  bool Valid() const { return memory_.Valid(); }

  std::wstring Text(HTREEITEM item) const {
    constexpr int kChars = 512;
    // The request sits at offset 0 and the text right after it; 512 characters take 1024 bytes, so
    // both fit in the 4096 allocated.
    TVITEMW request{};
    request.mask = TVIF_TEXT;
    request.hItem = item;
    // This address is valid only in the other process and must not be dereferenced here.
    request.pszText = reinterpret_cast<wchar_t*>(memory_.At(sizeof(TVITEMW)));
    request.cchTextMax = kChars;
    // Ends the buffer at its first character, so text left by an earlier item cannot pass for this
    // one's.
    const wchar_t none = L'\0';
    if (!memory_.Write(0, &request, sizeof(request)) ||
        !memory_.Write(sizeof(TVITEMW), &none, sizeof(none)))
      return L"<unwritable>";
    if (!::SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(memory_.At(0))))
      return L"<no item>";
    std::wstring text(kChars, L'\0');
    if (!memory_.Read(sizeof(TVITEMW), text.data(), kChars * sizeof(wchar_t))) return L"<unread>";
    // Cuts at the first NUL, or keeps all 512 characters if there is none.
    text.resize(wcsnlen(text.c_str(), kChars));
    return text;
  }
  HTREEITEM Next(HTREEITEM item, UINT which) const {
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageW(tree_, TVM_GETNEXTITEM, which, reinterpret_cast<LPARAM>(item)));
  }
  // The children of `item`, after expanding it as a click on its button does.
  std::vector<HTREEITEM> Expand(HTREEITEM item) const {
    ::SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = Next(item, TVGN_CHILD); child != nullptr; child = Next(child, TVGN_NEXT))
      children.push_back(child);
    return children;
  }
  std::wstring Names(const std::vector<HTREEITEM>& items) const {
    std::wstring names;
    for (HTREEITEM item : items) names += L"'" + Text(item) + L"' ";
    return names;
  }
  void Select(HTREEITEM item) const {
    ::SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  }
  HTREEITEM Selected() const { return Next(nullptr, TVGN_CARET); }

 private:
  HWND tree_;
  RemoteMemory memory_;
};

}  // namespace e2e
