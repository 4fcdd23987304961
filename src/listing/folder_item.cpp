// The file-system path of the item the folder dialog returned, at any length.
#include <shlobj.h>
#include <shlwapi.h>

#include "app/form1.h"
#include "ui/handle.h"
#include "ui/text_convert.h"

namespace {

// Paths from the shell's own path calls are cut to this many units on some systems (Wine among
// them) while the call still reports success; a path this long may be incomplete.
constexpr std::size_t kPossiblyCut = MAX_PATH - 1;

std::u16string FileSystemPath(PCIDLIST_ABSOLUTE item) {
  PWSTR raw = nullptr;
  if (FAILED(::SHGetNameFromIDList(item, SIGDN_FILESYSPATH, &raw))) return {};
  const ui::UniqueCoTaskText name(raw);
  return ui::FromWide(name.get());
}

// The parsing name of the item's last level inside its parent folder, when that level is an item
// of the file system: its name on the disk, which the shell keeps whole at any depth.
bool FileSystemNameInParent(PCIDLIST_ABSOLUTE item, std::u16string& name) {
  IShellFolder* rawParent = nullptr;
  PCUITEMID_CHILD child = nullptr;
  if (FAILED(
          ::SHBindToParent(item, IID_IShellFolder, reinterpret_cast<void**>(&rawParent), &child)))
    return false;
  const ui::UniqueCom<IShellFolder> parent(rawParent);
  SFGAOF attributes = SFGAO_FILESYSTEM;
  if (FAILED(parent.get()->GetAttributesOf(1, &child, &attributes)) ||
      !(attributes & SFGAO_FILESYSTEM))
    return false;
  STRRET value{};
  if (FAILED(parent.get()->GetDisplayNameOf(child, SHGDN_INFOLDER | SHGDN_FORPARSING, &value)))
    return false;
  PWSTR raw = nullptr;
  if (FAILED(::StrRetToStrW(&value, child, &raw))) return false;
  const ui::UniqueCoTaskText text(raw);
  name = ui::FromWide(text.get());
  return !name.empty();
}

// The path rebuilt from the nearest ancestor whose path is surely whole, followed by the names of
// the levels below it, each within its parent; empty unless every one of those levels is an item
// of the file system.
std::u16string PathFromLevels(PCIDLIST_ABSOLUTE item) {
  const ui::UniqueItemList level(::ILClone(item));
  if (!level) return {};
  std::vector<std::u16string> names;   // the deepest level first
  while (level.get()->mkid.cb != 0) {  // up to the desktop, the empty list
    std::u16string name;
    if (!FileSystemNameInParent(level.get(), name)) return {};
    names.push_back(std::move(name));
    if (!::ILRemoveLastID(level.get())) return {};
    const std::u16string ancestor = FileSystemPath(level.get());
    if (ancestor.empty() || ancestor.size() >= kPossiblyCut) continue;
    std::u16string path = ancestor;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
      if (path.back() != u'\\') path += u'\\';
      path += *it;
    }
    return path;
  }
  return {};
}

}  // namespace

std::u16string TForm1::FolderItemPath(PCIDLIST_ABSOLUTE item) {
  const std::u16string path = FileSystemPath(item);
  if (!path.empty() && path.size() < kPossiblyCut) return path;
  // A deep path may come back cut, or (under Wine, at some lengths) not at all. An item without a
  // file-system path (a virtual folder of the shell) has none from the levels either.
  const std::u16string whole = PathFromLevels(item);
  if (path.empty()) return whole;
  // Only a longer path that goes on from the first one replaces it.
  if (whole.size() > path.size() && whole.starts_with(path)) return whole;
  return path;
}
