/*
 * Walks a tree view down to a folder by sending it messages, and reads item texts through memory
 * in the process that owns it. SelectInFolderTree finds the drive two levels below the root and
 * then matches one part of the path per level, listing an item's children only after expanding it.
 * It gets the texts through a callable, for which RemoteTreeText can serve.
 */
#include "folder_tree.h"

#include <cwchar>
#include <vector>

#include "child_process.h"

namespace test {

namespace {

// An HTREEITEM is passed as a plain value, so this message needs no memory in the tree's process.
// For the root and the selected item, `item` is not needed and may be null.
HTREEITEM Next(HWND tree, HTREEITEM item, UINT which) {
  return reinterpret_cast<HTREEITEM>(
      ::SendMessageW(tree, TVM_GETNEXTITEM, which, reinterpret_cast<LPARAM>(item)));
}

// The children of `item`, after opening it as a click on its button does.
std::vector<HTREEITEM> Open(HWND tree, HTREEITEM item) {
  ::SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  std::vector<HTREEITEM> children;
  for (HTREEITEM child = Next(tree, item, TVGN_CHILD); child != nullptr;
       child = Next(tree, child, TVGN_NEXT))
    children.push_back(child);
  return children;
}

std::string Names(const TreeItemText& text, const std::vector<HTREEITEM>& items) {
  std::wstring names;
  for (HTREEITEM item : items) names += L"'" + text(item) + L"' ";
  return Narrow(names);
}

}  // namespace

TreeWalk SelectInFolderTree(HWND tree, const TreeItemText& text, const std::wstring& path) {
  const HTREEITEM root = Next(tree, nullptr, TVGN_ROOT);
  if (root == nullptr) return {nullptr, "the folder dialog's tree is empty"};
  // The drive sits one level below a child of the root ("My Computer" in Wine, "This PC" in
  // Windows) and shows as "<label> (C:)".
  const std::wstring drive = Lower(L"(" + path.substr(0, 2) + L")");
  HTREEITEM current = nullptr;
  const std::vector<HTREEITEM> tops = Open(tree, root);
  for (HTREEITEM top : tops) {
    for (HTREEITEM child : Open(tree, top)) {
      const std::wstring shown = Lower(text(child));
      // Compares only the end, since the label varies: for "C:\Games" the shown "Disk (C:)" ends
      // in "(c:)" once lowered. The size is checked first because the subtraction would wrap
      // around for a shorter name.
      if (shown.size() >= drive.size() && shown.substr(shown.size() - drive.size()) == drive)
        current = child;
    }
    if (current != nullptr) break;
  }
  if (current == nullptr)
    return {nullptr, "no item for the drive " + Narrow(drive) + " under the root's children " +
                         Names(text, tops)};

  for (std::size_t start = 3; start < path.size();) {  // after "C:\"
    // For "C:\Games\Old" the parts start at 3 and 9, and the loop ends with `start` at 13. "C:\"
    // alone skips the loop and selects the drive, and a backslash at the end adds no empty part.
    std::size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    const std::wstring part = Lower(path.substr(start, end - start));
    start = end + 1;
    const std::vector<HTREEITEM> children = Open(tree, current);
    HTREEITEM match = nullptr;
    // The loop does not stop at a match, so of several children showing the same name the last is
    // taken.
    for (HTREEITEM child : children)
      if (Lower(text(child)) == part) match = child;
    if (match == nullptr)
      return {nullptr, "no item '" + Narrow(part) + "' under '" + Narrow(text(current)) +
                           "'; it has: " + Names(text, children)};
    current = match;
  }
  ::SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(current));
  // The selection is read back, because the tree's owner can refuse a change.
  if (Next(tree, nullptr, TVGN_CARET) != current)
    return {nullptr, "the tree did not take the selection of " + Narrow(path)};
  return {current, {}};
}

// One block serves every read: the request lies at its start and the text buffer right behind it.
RemoteTreeText::RemoteTreeText(HWND tree, HANDLE process)
    : tree_(tree),
      process_(process),
      memory_(static_cast<char*>(
          ::VirtualAllocEx(process, nullptr, kBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))) {}

RemoteTreeText::~RemoteTreeText() {
  // The handle is used here again but not closed, so the caller must keep it open for as long as
  // this object lives.
  if (memory_ != nullptr) ::VirtualFreeEx(process_, memory_, 0, MEM_RELEASE);
}

std::wstring RemoteTreeText::operator()(HTREEITEM item) const {
  TVITEMW request{};
  request.mask = TVIF_TEXT;
  request.hItem = item;
  // An address in the other process, since the tree follows it there. The request has this
  // program's layout, so both processes need the same pointer size.
  request.pszText = reinterpret_cast<wchar_t*>(memory_ + sizeof(TVITEMW));
  request.cchTextMax = kChars;
  // Written ahead of each request, so that a tree that leaves the buffer untouched gives an empty
  // text and not the previous item's.
  const wchar_t none = L'\0';
  if (!::WriteProcessMemory(process_, memory_, &request, sizeof(request), nullptr) ||
      !::WriteProcessMemory(process_, memory_ + sizeof(TVITEMW), &none, sizeof(none), nullptr))
    return L"<unwritable>";
  if (!::SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(memory_)))
    return L"<no item>";
  std::wstring text(kChars, L'\0');
  if (!::ReadProcessMemory(process_, memory_ + sizeof(TVITEMW), text.data(),
                           kChars * sizeof(wchar_t), nullptr))
    return L"<unread>";
  text.resize(wcsnlen(text.c_str(), kChars));
  return text;
}

}  // namespace test
