// The size of one listed file, read afresh from the file system.
#include "app/form1.h"
#include "core/long_path.h"
#include "ui/handle.h"

std::uint64_t TForm1::QueryFileSize(const std::u16string& path) {
  const std::u16string target = spisator::core::ToLongPath(path);
  // An attribute query by path is as fresh as opening the file and costs a twentieth of it.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(reinterpret_cast<const wchar_t*>(target.c_str()),
                              GetFileExInfoStandard, &data))
    return 0;
  return SizeFromAttributes(target, data);
}

std::uint64_t TForm1::SizeFromAttributes(const std::u16string& path,
                                         const WIN32_FILE_ATTRIBUTE_DATA& data) {
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;

  // A link reports itself; its target's size needs the file opened through the link. Attribute
  // access with every sharing mode opens also a file that another program holds exclusively.
  ui::UniqueFile file(::CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()),
                                    FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info)) return 0;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
  return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}
