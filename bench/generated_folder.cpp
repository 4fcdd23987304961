/*
 * Names and sizes here are pure functions of an entry's index. The enumeration hands out the two
 * dot entries and then the generated names, while the size lookup reads the seven digits back out
 * of a path to recover the index. Enumeration and lookup therefore share no state, and a size can
 * be asked for on a different thread from the one that lists.
 */
#include "generated_folder.h"

#include <windows.h>

#include "clock.h"
#include "core/size_label.h"
#include "listing/file_system.h"

namespace bench {

std::u16string GeneratedName(std::size_t index) {
  static constexpr std::u16string_view kStems[] = {u"scan_page_", u"report_2024_",
                                                   u"holiday_photo_", u"invoice_q3_"};
  static constexpr std::u16string_view kExtensions[] = {u".txt", u".jpeg", u".docx", u".pdf",
                                                        u".html"};
  std::u16string name(kStems[index % 4]);
  char16_t digits[7];
  std::size_t n = index + 1;
  // Filled from the right, so the number is zero-padded: index 41 gives 0000042. An index above
  // 9,999,998 would lose its leading digit and repeat an earlier number.
  for (int i = 6; i >= 0; --i) {
    digits[i] = static_cast<char16_t>(u'0' + n % 10);
    n /= 10;
  }
  name.append(digits, 7);
  // The extension moves on once per four names, so stem and extension pair up differently for 20
  // entries: index 5 is report_2024_0000006.jpeg.
  name += kExtensions[(index / 4) % 5];
  return name;
}

std::uint64_t GeneratedSize(std::size_t index) {
  // Between 0 and 999, and the same on every call for an index. Index 1 gives 761, hence a size of
  // 762 bytes.
  const std::uint64_t spread = (index * 2654435761u) % 1000;
  switch (index % 5) {
    case 0:
      return 0;
    case 1:
      return 1 + spread;
    case 2:
      // At most 900 KB plus 999 bytes, so the size cannot spill into the MB class. The two cases
      // below keep the same margin.
      return (std::uint64_t{1} << 10) * (1 + spread % 900) + spread;
    case 3:
      return (std::uint64_t{1} << 20) * (1 + spread % 900) + spread * 1000;
    default:
      return (std::uint64_t{1} << 30) * (1 + spread % 20) + spread * 1000000;
  }
}

spisator::core::FindResult GeneratedFolder::FindFirst(std::u16string_view,
                                                      spisator::core::DirectoryEntry& entry) {
  // The pattern is ignored, and each FindFirst starts again from the dot entries.
  next_ = 0;
  return FindNext(entry);
}

spisator::core::FindResult GeneratedFolder::FindNext(spisator::core::DirectoryEntry& entry) {
  const std::size_t i = next_++;
  if (i < 2) {
    name_.assign(i + 1, u'.');
    entry.attributes = spisator::core::kAttributeDirectory;
  } else if (i - 2 < count_) {
    name_ = GeneratedName(i - 2);
    entry.attributes = 0x20;  // archive
  } else {
    long long none = 0;
    // Stores the time only while the value is still 0, so further calls past the end keep the
    // first one.
    ranDryAt_.compare_exchange_strong(none, test::Ticks());
    return spisator::core::kNoMoreEntries;
  }
  entry.name = name_;
  return spisator::core::kFoundEntry;
}

namespace {

// The index of the generated name at the end of `path`; false for any other name.
bool IndexFromPath(std::u16string_view path, std::size_t& index) {
  const std::size_t dot = path.rfind(u'.');
  // Fewer than seven characters before the dot would make dot - 7 wrap around.
  if (dot == std::u16string_view::npos || dot < 7) return false;
  std::size_t number = 0;
  for (std::size_t i = dot - 7; i < dot; ++i) {
    if (path[i] < u'0' || path[i] > u'9') return false;
    number = number * 10 + static_cast<std::size_t>(path[i] - u'0');
  }
  // Names count from 1, so number 0 belongs to no entry and number - 1 would wrap.
  if (number == 0) return false;
  index = number - 1;
  return true;
}

}  // namespace

std::uint64_t GeneratedSizes::QueryFileSize(std::u16string_view path) {
  if (waitMs_ > 0) ::Sleep(waitMs_);
  // Relaxed is enough: the counters are plain totals and no other data is published through them.
  asked_.fetch_add(1, std::memory_order_relaxed);
  std::size_t index = 0;
  if (!IndexFromPath(path, index)) {
    unknown_.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  return GeneratedSize(index);
}

unsigned GeneratedSizes::LookupsInFlight(std::u16string_view folderPath) {
  if (lookupsAsked_ == LookupsAsked::kAsTheFileSystemsRule)
    return FileSystemSizes()->LookupsInFlight(folderPath);
  return FileSizeLookup::LookupsInFlight(folderPath);
}

void UsePlainRows(TForm1& form) {
  form.CheckBox1.SetChecked(false);
  form.CheckBox2.SetChecked(false);
  form.CheckBox3.SetChecked(false);
  form.CheckBox4.SetChecked(false);
  form.CheckBox5.SetChecked(true);
  form.CheckBox6.SetChecked(false);
  form.Edit1.SetCaption(u"");
  form.Edit2.SetCaption(u"");
  form.Memo1.SetCaption(u"");
}

}  // namespace bench
