// The directory scan over the real file system: the listing rules of the core, fed by
// FindFirstFileExW and writing rows and labels into the list and SizeLabels in the same step.
#include <algorithm>

#include "app/form1.h"
#include "core/scan.h"
#include "core/long_path.h"
#include "ui/handle.h"
#include "ui/text_convert.h"

namespace {

class FileSystemEnumeration final : public spisator::core::DirectoryEnumeration {
 public:
  spisator::core::FindResult FindFirst(std::u16string_view pattern,
                                       spisator::core::DirectoryEntry& entry) override {
    const std::u16string path = spisator::core::ToLongPath(std::u16string(pattern));
    // Every entry, hidden and system ones included; the basic information skips the short name.
    find_.reset(::FindFirstFileExW(reinterpret_cast<const wchar_t*>(path.c_str()), FindExInfoBasic,
                                   &data_, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH));
    // A folder without a single entry (a drive root can be one) is reported as file not found.
    if (!find_) return Ended(::GetLastError(), ERROR_FILE_NOT_FOUND);
    Fill(entry);
    return spisator::core::kFoundEntry;
  }
  spisator::core::FindResult FindNext(spisator::core::DirectoryEntry& entry) override {
    if (!::FindNextFileW(find_.get(), &data_)) return Ended(::GetLastError(), ERROR_NO_MORE_FILES);
    Fill(entry);
    return spisator::core::kFoundEntry;
  }
  void FindClose() override { find_.reset(); }

 private:
  // The end of the entries, or a failure to read the folder (access denied, the folder or the
  // share gone, a read error) with the system's code.
  static spisator::core::FindResult Ended(DWORD error, DWORD noEntries) {
    if (error == ERROR_NO_MORE_FILES || error == noEntries || error == ERROR_SUCCESS)
      return spisator::core::kNoMoreEntries;
    return spisator::core::FindFailed(error);
  }
  void Fill(spisator::core::DirectoryEntry& entry) const {
    entry.name = std::u16string_view(reinterpret_cast<const char16_t*>(data_.cFileName));
    entry.attributes = data_.dwFileAttributes;
  }
  WIN32_FIND_DATAW data_{};
  ui::UniqueFind find_;
};

class FileSizes final : public spisator::core::FileSizeLookup {
 public:
  std::uint64_t QueryFileSize(std::u16string_view path) override {
    path_.assign(path);
    return TForm1::QueryFileSize(path_);
  }

 private:
  std::u16string path_;
};

// Appends each row to the list and its label to SizeLabels, together: if the label cannot be
// stored, the row goes again, so row i and label i always belong together.
class ListAndLabels final : public spisator::core::RowSink {
 public:
  ListAndLabels(ui::TListBox& list, ui::TStringList& labels) : list_(list), labels_(labels) {}
  void AddRow(std::u16string_view line, std::u16string_view sizeLabel) override {
    // The list box grows its storage by a few rows at a time; reserve in doubling steps.
    if (rows_ == reserved_) {
      const int more = std::max(rows_, 1024);
      list_.Reserve(more, static_cast<std::size_t>(more) * 64);
      reserved_ += more;
    }
    list_.Items.Add(line);
    try {
      labels_.Add(sizeLabel);
    } catch (...) {
      ::SendMessageW(list_.Handle(), LB_DELETESTRING, static_cast<WPARAM>(rows_), 0);
      throw;
    }
    ++rows_;
  }

 private:
  ui::TListBox& list_;
  ui::TStringList& labels_;
  int rows_ = 0;
  int reserved_ = 0;
};

}  // namespace

std::u16string TForm1::UserDecimalSeparator() {
  wchar_t separator[8]{};
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) <= 1) return u".";
  return ui::FromWide(separator);
}

void TForm1::ListFolder(const std::u16string& path) {
  FileSystemEnumeration enumeration;
  FileSizes sizes;
  ListFolder(path, enumeration, sizes);
}

spisator::core::ScanOutcome TForm1::ScanFolder(const std::u16string& folderPath,
                                               spisator::core::DirectoryEnumeration& entries,
                                               spisator::core::FileSizeLookup& sizes,
                                               spisator::core::ScanObserver* observer) {
  SizeLabels->Clear();

  spisator::core::ScanOptions options;
  options.listFolders = CheckBox1.Checked();
  options.includeSystemFolders = CheckBox2.Checked();
  options.numbered = CheckBox3.Checked();
  options.anchorForm = CheckBox4.Checked();
  options.anchorWithoutExtension = CheckBox5.Checked();
  options.excludeExtensions = CheckBox6.Checked();
  options.prefix = Prefix;
  options.suffix = Suffix;
  options.extensionLines = Memo1.Lines.Lines();
  options.decimalSeparator = UserDecimalSeparator();

  ListAndLabels sink(ListBox1, *SizeLabels);
  // No row is painted while the scan runs, so none is painted before its label exists.
  ListBox1.BeginUpdate();
  struct EndUpdate {
    ui::TListBox& list;
    ~EndUpdate() { list.EndUpdate(); }
  } endUpdate{ListBox1};
  return spisator::core::ScanFolder(folderPath, options, entries, sizes, sink, observer);
}
