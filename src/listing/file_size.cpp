// The size of one listed file, read afresh from the file system. Lookups run on several threads
// at once: nothing here keeps state between calls.
#include <string_view>

#include "listing/file_size.h"

#include "app/form1.h"
#include "core/long_path.h"
#include "ui/handle.h"

namespace {

std::uint64_t Size(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

// The directory entry of the one file at `path`, read afresh from its folder. A last part that
// holds a wildcard of the find calls could match other entries: it finds nothing.
bool FindEntry(const std::u16string& path, WIN32_FIND_DATAW& entry) {
  const std::size_t separator = path.find_last_of(u"\\/");
  const std::u16string_view name =
      std::u16string_view(path).substr(separator == std::u16string::npos ? 0 : separator + 1);
  if (name.empty() || name.find_first_of(u"*?<>\"") != std::u16string_view::npos) return false;
  const ui::UniqueFind find(::FindFirstFileExW(reinterpret_cast<const wchar_t*>(path.c_str()),
                                               FindExInfoBasic, &entry, FindExSearchNameMatch,
                                               nullptr, 0));
  return static_cast<bool>(find);
}

}  // namespace

std::uint64_t TForm1::QueryFileSize(const std::u16string& path) {
  const std::u16string target = core::ToLongPath(path);
  // An attribute query by path is as fresh as opening the file and costs far less (BENCHMARKS.md).
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(reinterpret_cast<const wchar_t*>(target.c_str()),
                              GetFileExInfoStandard, &data))
    return SizeFromAttributes(target, data, ::GetLastError(), 0);
  // Only a reparse point needs its tag, and its directory entry gives it without opening it.
  DWORD tag = 0;
  WIN32_FIND_DATAW entry{};
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && FindEntry(target, entry) &&
      (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    tag = entry.dwReserved0;
  return SizeFromAttributes(target, data, ERROR_SUCCESS, tag);
}

std::uint64_t SizeFromAttributes(const std::u16string& path, const WIN32_FILE_ATTRIBUTE_DATA& found,
                                 DWORD error, DWORD reparseTag) {
  WIN32_FILE_ATTRIBUTE_DATA data = found;
  if (error == ERROR_SHARING_VIOLATION) {
    // A file that the system holds (pagefile.sys, hiberfil.sys, swapfile.sys) refuses even its
    // attributes; its directory entry has them, as the platform's own file_size reads them.
    WIN32_FIND_DATAW entry{};
    if (!FindEntry(path, entry)) return 0;
    data.dwFileAttributes = entry.dwFileAttributes;
    data.nFileSizeHigh = entry.nFileSizeHigh;
    data.nFileSizeLow = entry.nFileSizeLow;
    reparseTag = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? entry.dwReserved0 : 0;
  } else if (error != ERROR_SUCCESS) {
    return 0;
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
  // Only a link (a name surrogate: a symbolic link, a mount point) stands for another file. Every
  // other reparse point (a cloud placeholder, a deduplicated file, an app alias) is the file
  // itself: its attributes give its size, and opening it could download or recall it.
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      !IsReparseTagNameSurrogate(reparseTag))
    return Size(data.nFileSizeHigh, data.nFileSizeLow);

  // A link reports itself; its target's size needs the file opened through the link. Attribute
  // access with every sharing mode opens also a file that another program holds exclusively, and
  // a target that is a placeholder is not recalled for it.
  ui::UniqueFile file(::CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()),
                                    FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_NO_RECALL, nullptr));
  if (!file) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info)) return 0;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
  return Size(info.nFileSizeHigh, info.nFileSizeLow);
}
