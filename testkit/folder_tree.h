// The tree of the shell's folder dialog, walked as a user walks it: from the root through the
// drive and every folder of a path, each item opened and then the next one found by its shown
// name. The tree's own messages open and select its items from any process; only an item's text
// takes memory of the tree's process, so the walk is told how to read it.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

namespace test {

// The shown text of `item`.
using TreeItemText = std::function<std::wstring(HTREEITEM item)>;

struct TreeWalk {
  HTREEITEM item = nullptr;  // the item of the path, selected; null when the walk failed
  std::string failure;       // what went wrong; empty when the item is selected
};

// Finds the item of `path` (a drive path, "C:\..." with its long names; the names compared as the
// dialog shows them, in any case) in the folder dialog's tree view `tree`, opening each level as a
// click on its button does, and selects it.
TreeWalk SelectInFolderTree(HWND tree, const TreeItemText& text, const std::wstring& path);

// Reads the texts of a tree view of `process` through a block of memory in that process: the
// tree's messages carry pointers, which are not carried across processes. `process` needs the
// access to allocate, read and write it. A text that cannot be read comes back as a mark in
// angle brackets, which no folder's name matches.
class RemoteTreeText {
 public:
  RemoteTreeText(HWND tree, HANDLE process);
  ~RemoteTreeText();
  RemoteTreeText(const RemoteTreeText&) = delete;
  RemoteTreeText& operator=(const RemoteTreeText&) = delete;

  bool Valid() const { return memory_ != nullptr; }
  std::wstring operator()(HTREEITEM item) const;

 private:
  static constexpr int kChars = 512;
  static constexpr SIZE_T kBytes = sizeof(TVITEMW) + kChars * sizeof(wchar_t);
  HWND tree_;
  HANDLE process_;
  char* memory_;
};

}  // namespace test
