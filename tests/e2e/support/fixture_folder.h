#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support/windows.h"
#include "temp_folder.h"

namespace e2e {

struct FixtureFile {
  const char16_t* name;
  DWORD size;
};
constexpr FixtureFile kFixtureFiles[] = {{u"alfa.txt", 10}, {u"beta.pdf", 2000}, {u"gamma.txt", 0}};
constexpr char16_t kFixtureFolder[] = u"delta";

// A folder of known content in the Wine temp folder, not dot-named and without desktop.ini, so
// the shell's dialog shows it; removed with everything in it when the object goes.
class FixtureFolder {
 public:
  FixtureFolder() : path_(folder_.Path().begin(), folder_.Path().end()) {
    try {
      for (const FixtureFile& file : kFixtureFiles) folder_.File(file.name, file.size);
      folder_.Folder(kFixtureFolder);
      created_ = true;
    } catch (const std::exception&) {
      created_ = false;
    }
  }

  bool Created() const { return created_; }
  const std::wstring& Path() const { return path_; }

  // The names of the files ending in `extension`, in the order the file system reports them.
  std::vector<std::wstring> FilesEndingIn(const std::wstring& extension) const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((path_ + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = data.cFileName;
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name.size() > extension.size() &&
          Lower(name.substr(name.size() - extension.size())) == extension)
        names.push_back(name);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
  }

 private:
  test::TempFolder folder_;
  std::wstring path_;
  bool created_ = false;
};

}  // namespace e2e
