#include "folder_dialog.h"

#include <commctrl.h>

#include <cwctype>
#include <vector>

#include "program.h"

namespace test {

namespace {

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// The dialog's tree view, read and opened from outside.
class RemoteTree {
 public:
  RemoteTree(HWND tree, HANDLE process)
      : tree_(tree),
        process_(process),
        memory_(static_cast<char*>(::VirtualAllocEx(process, nullptr, kBytes,
                                                    MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))) {}
  ~RemoteTree() {
    if (memory_ != nullptr) ::VirtualFreeEx(process_, memory_, 0, MEM_RELEASE);
  }
  RemoteTree(const RemoteTree&) = delete;
  RemoteTree& operator=(const RemoteTree&) = delete;

  bool Valid() const { return memory_ != nullptr; }

  std::wstring Text(HTREEITEM item) const {
    TVITEMW request{};
    request.mask = TVIF_TEXT;
    request.hItem = item;
    request.pszText = reinterpret_cast<wchar_t*>(memory_ + sizeof(TVITEMW));
    request.cchTextMax = kChars;
    const wchar_t none = L'\0';
    if (!::WriteProcessMemory(process_, memory_, &request, sizeof(request), nullptr) ||
        !::WriteProcessMemory(process_, memory_ + sizeof(TVITEMW), &none, sizeof(none), nullptr) ||
        !::SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(memory_)))
      return L"";
    std::wstring text(kChars, L'\0');
    if (!::ReadProcessMemory(process_, memory_ + sizeof(TVITEMW), text.data(),
                             kChars * sizeof(wchar_t), nullptr))
      return L"";
    text.resize(wcsnlen(text.c_str(), kChars));
    return text;
  }
  HTREEITEM Next(HTREEITEM item, UINT which) const {
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageW(tree_, TVM_GETNEXTITEM, which, reinterpret_cast<LPARAM>(item)));
  }
  // The children of `item`, after opening it as a click on its button does.
  std::vector<HTREEITEM> Open(HTREEITEM item) const {
    ::SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = Next(item, TVGN_CHILD); child != nullptr; child = Next(child, TVGN_NEXT))
      children.push_back(child);
    return children;
  }
  std::string Names(const std::vector<HTREEITEM>& items) const {
    std::wstring names;
    for (HTREEITEM item : items) names += L"'" + Text(item) + L"' ";
    return Narrow(names);
  }
  void Select(HTREEITEM item) const {
    ::SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  }

 private:
  static constexpr int kChars = 512;
  static constexpr SIZE_T kBytes = sizeof(TVITEMW) + kChars * sizeof(wchar_t);
  HWND tree_;
  HANDLE process_;
  char* memory_;
};

}  // namespace

std::string PickFolder(HWND dialog, HANDLE process, const std::wstring& path) {
  HWND treeWindow = ::FindWindowExW(dialog, nullptr, L"SysTreeView32", nullptr);
  if (treeWindow == nullptr) return "the folder dialog has no tree view";
  const RemoteTree tree(treeWindow, process);
  if (!tree.Valid()) return "no memory for the tree's items in the program";

  const HTREEITEM root = tree.Next(nullptr, TVGN_ROOT);
  if (root == nullptr) return "the folder dialog's tree is empty";
  // The drive sits one level below a child of the root ("My Computer" in Wine, "This PC" in
  // Windows) and shows as "<label> (C:)".
  const std::wstring drive = Lower(L"(" + path.substr(0, 2) + L")");
  HTREEITEM current = nullptr;
  for (HTREEITEM top : tree.Open(root)) {
    for (HTREEITEM child : tree.Open(top)) {
      const std::wstring text = Lower(tree.Text(child));
      if (text.size() >= drive.size() && text.substr(text.size() - drive.size()) == drive)
        current = child;
    }
    if (current != nullptr) break;
  }
  if (current == nullptr) return "no item for the drive " + Narrow(drive);

  for (std::size_t start = 3; start < path.size();) {
    std::size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    const std::wstring part = Lower(path.substr(start, end - start));
    start = end + 1;
    const std::vector<HTREEITEM> children = tree.Open(current);
    HTREEITEM match = nullptr;
    for (HTREEITEM child : children)
      if (Lower(tree.Text(child)) == part) match = child;
    if (match == nullptr)
      return "no item '" + Narrow(part) + "' under '" + Narrow(tree.Text(current)) +
             "'; it has: " + tree.Names(children);
    current = match;
  }
  tree.Select(current);
  if (tree.Next(nullptr, TVGN_CARET) != current) return "the tree did not take the selection";

  HWND ok = ::GetDlgItem(dialog, IDOK);
  if (ok == nullptr || !::IsWindowEnabled(ok)) return "the dialog's OK button is missing or off";
  ::PostMessageW(ok, BM_CLICK, 0, 0);
  if (!WaitFor([dialog] { return !::IsWindow(dialog); })) return "the dialog stayed open after OK";
  return {};
}

}  // namespace test
