/*
 * Works the dialog in order, finding the tree, selecting the path and pressing OK, and returns the
 * text of the first step that failed.
 */
#include "folder_dialog.h"

#include <functional>

#include "folder_tree.h"
#include "program.h"

namespace test {

std::string PickFolder(HWND dialog, HANDLE process, const std::wstring& path) {
  HWND treeWindow = ::FindWindowExW(dialog, nullptr, L"SysTreeView32", nullptr);
  if (treeWindow == nullptr) return "the folder dialog has no tree view";
  const RemoteTreeText text(treeWindow, process);
  if (!text.Valid()) return "no memory for the tree's items in the program";
  const TreeWalk walk = SelectInFolderTree(treeWindow, std::cref(text), path);
  if (walk.item == nullptr) return walk.failure;

  HWND ok = ::GetDlgItem(dialog, IDOK);
  if (ok == nullptr || !::IsWindowEnabled(ok)) return "the dialog's OK button is missing or off";
  ::PostMessageW(ok, BM_CLICK, 0, 0);
  // The click was posted, so this thread did not wait for it to be handled; the dialog's window
  // going away is the sign that it worked.
  if (!WaitFor([dialog] { return !::IsWindow(dialog); })) return "the dialog stayed open after OK";
  return {};
}

}  // namespace test
