// A folder of its own for one test, in the system's temp folder, removed with everything in it at
// the end. What cannot be made there is reported by a std::runtime_error, which fails the test.
#pragma once

#include <cstdint>
#include <string>

namespace test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's absolute path with its long names, without a separator at the end.
  const std::u16string& Path() const { return path_; }
  std::u16string operator/(const std::u16string& name) const { return path_ + u"\\" + name; }

  // Paths are relative to the folder; parents must exist.
  void File(const std::u16string& name, std::uint64_t size = 0) const;
  void SparseFile(const std::u16string& name, std::uint64_t size) const;
  void Folder(const std::u16string& name) const;
  // `count` empty files "<stem>1" to "<stem><count>" in the folder `name` (which must exist);
  // `stem` is ASCII. Under Wine the host makes them, and removes the folder at the end: through
  // Wine every new name costs a scan of the folder (100,000 files would take a quarter of an
  // hour), and removing 200,000 files one by one takes a minute and a half.
  void EmptyFiles(const std::u16string& name, const std::u16string& stem, int count);
  // A symbolic link `name` to `target` (a path relative to the folder, which may not exist). Under
  // Wine it is a link of the host's file system, which is what Wine programs meet.
  void Link(const std::u16string& name, const std::u16string& target) const;

 private:
  std::u16string path_;
  bool removedByTheHost_ = false;
};

// The file APIs' form of a path, with no length limit.
std::u16string Long(const std::u16string& path);

}  // namespace test
