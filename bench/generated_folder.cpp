#include "generated_folder.h"

#include "clock.h"
#include "core/scan.h"

namespace bench {

std::u16string GeneratedName(std::size_t index) {
  static constexpr std::u16string_view kStems[] = {u"scan_page_", u"report_2024_",
                                                   u"holiday_photo_", u"invoice_q3_"};
  static constexpr std::u16string_view kExtensions[] = {u".txt", u".jpeg", u".docx", u".pdf",
                                                        u".html"};
  std::u16string name(kStems[index % 4]);
  char16_t digits[7];
  std::size_t n = index + 1;
  for (int i = 6; i >= 0; --i) {
    digits[i] = static_cast<char16_t>(u'0' + n % 10);
    n /= 10;
  }
  name.append(digits, 7);
  name += kExtensions[(index / 4) % 5];
  return name;
}

std::uint64_t GeneratedSize(std::size_t index) {
  const std::uint64_t spread = (index * 2654435761u) % 1000;
  switch (index % 5) {
    case 0:
      return 0;
    case 1:
      return 1 + spread;
    case 2:
      return (std::uint64_t{1} << 10) * (1 + spread % 900) + spread;
    case 3:
      return (std::uint64_t{1} << 20) * (1 + spread % 900) + spread * 1000;
    default:
      return (std::uint64_t{1} << 30) * (1 + spread % 20) + spread * 1000000;
  }
}

namespace {

// "." and "..", then `count` generated files, as a folder's enumeration reports them.
class GeneratedFolder final : public spisator::core::DirectoryEnumeration {
 public:
  explicit GeneratedFolder(std::size_t count) : count_(count) {}
  spisator::core::FindResult FindFirst(std::u16string_view,
                                       spisator::core::DirectoryEntry& entry) override {
    next_ = 0;
    return FindNext(entry);
  }
  spisator::core::FindResult FindNext(spisator::core::DirectoryEntry& entry) override {
    const std::size_t i = next_++;
    if (i < 2) {
      name_.assign(i + 1, u'.');
      entry.attributes = spisator::core::kAttributeDirectory;
    } else if (i - 2 < count_) {
      name_ = GeneratedName(i - 2);
      entry.attributes = 0x20;  // archive
    } else {
      return spisator::core::kNoMoreEntries;
    }
    entry.name = name_;
    return spisator::core::kFoundEntry;
  }
  void FindClose() override {}

 private:
  std::size_t count_;
  std::size_t next_ = 0;
  std::u16string name_;
};

// Sizes in the order the scan asks for them: once per listed file.
class GeneratedSizes final : public spisator::core::FileSizeLookup {
 public:
  std::uint64_t QueryFileSize(std::u16string_view) override { return GeneratedSize(asked_++); }

 private:
  std::size_t asked_ = 0;
};

}  // namespace

FillResult FillLikeLoad(TForm1& form, std::size_t count, std::vector<std::u16string>* rows) {
  FillResult result;
  GeneratedFolder folder(count);
  GeneratedSizes sizes;
  const double start = test::Now();
  form.ScanFolder(u"C:\\generated", folder, sizes);
  result.seconds = test::Now() - start;

  result.rows = static_cast<std::size_t>(form.ListBox1.Items.Count());
  std::u16string row;
  for (std::size_t i = 0; i < result.rows; ++i) {
    const std::u16string_view line = form.ListBox1.Items.Read(static_cast<int>(i), row);
    result.textBytes +=
        (line.size() + form.SizeLabels->View(static_cast<int>(i)).size()) * sizeof(char16_t);
    if (rows != nullptr) rows->emplace_back(line);
  }
  return result;
}

double LoadGenerated(TForm1& form, std::size_t count, bool feedback) {
  GeneratedFolder folder(count);
  GeneratedSizes sizes;
  form.LoadFeedback = feedback;
  const double start = test::Now();
  form.ListFolder(u"C:\\generated", folder, sizes);
  const double seconds = test::Now() - start;
  form.LoadFeedback = true;
  return seconds;
}

}  // namespace bench
