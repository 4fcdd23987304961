// The file-system path of the item the folder dialog returned, at any length, and what names the
// item when its path cannot be read.
#include "listing/folder_item.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <vector>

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

// Whether the item's last level is an item of the file system, as its parent folder says; with
// `nameInParent`, also its parsing name there: its name on the disk, which the shell keeps whole
// at any depth.
bool FileSystemItem(PCIDLIST_ABSOLUTE item, std::u16string* nameInParent) {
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
  if (nameInParent == nullptr) return true;
  STRRET value{};
  if (FAILED(parent.get()->GetDisplayNameOf(child, SHGDN_INFOLDER | SHGDN_FORPARSING, &value)))
    return false;
  PWSTR raw = nullptr;
  if (FAILED(::StrRetToStrW(&value, child, &raw))) return false;
  const ui::UniqueCoTaskText text(raw);
  *nameInParent = ui::FromWide(text.get());
  return !nameInParent->empty();
}

// The path rebuilt from the nearest ancestor whose path is surely whole, followed by the names of
// the levels below it, each within its parent; empty unless every one of those levels is an item
// of the file system. Every ancestor whose own path may be cut, or that has none from the shell,
// is passed over for the next one up, however many there are.
std::u16string PathFromLevels(PCIDLIST_ABSOLUTE item) {
  const ui::UniqueItemList level(::ILClone(item));
  if (!level) return {};
  std::vector<std::u16string> names;   // the deepest level first
  while (level.get()->mkid.cb != 0) {  // up to the desktop, the empty list
    std::u16string name;
    if (!FileSystemItem(level.get(), &name)) return {};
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

std::u16string FolderItemPath(PCIDLIST_ABSOLUTE item) {
  const std::u16string path = FileSystemPath(item);
  if (!path.empty() && path.size() < kPossiblyCut) return path;
  // A deep path may come back cut (under Wine, with a separator put where the cut fell, so not
  // even its beginning can be trusted) or not at all: only the levels give it whole. An item
  // without a file-system path (a virtual folder of the shell) has none from the levels either.
  return PathFromLevels(item);
}

std::optional<std::u16string> FolderItemName(PCIDLIST_ABSOLUTE item) {
  if (!FileSystemItem(item, nullptr)) return std::nullopt;
  PWSTR raw = nullptr;
  if (SUCCEEDED(::SHGetNameFromIDList(item, SIGDN_NORMALDISPLAY, &raw))) {
    const ui::UniqueCoTaskText name(raw);
    if (name.get()[0] != L'\0') return ui::FromWide(name.get());
  }
  // What the shell's path call gave, if anything: the path as far as it could be read.
  return FileSystemPath(item);
}

std::u16string FolderPathErrorText(const std::u16string& name) {
  return u"Nie można odczytać ścieżki katalogu „" + name + u"”.";
}
