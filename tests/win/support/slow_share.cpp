/*
 * Makes up its files by counting: given_ is the number of the next entry, and a size is worked out
 * from the number in the path. Lookups therefore share no changing state and can run on several
 * threads at once.
 */
#include "slow_share.h"

#include <windows.h>

#include "core/text.h"

namespace test {

spisator::core::FindResult SlowShare::FindFirst(std::u16string_view,
                                                spisator::core::DirectoryEntry& entry) {
  return FindNext(entry);
}

spisator::core::FindResult SlowShare::FindNext(spisator::core::DirectoryEntry& entry) {
  const int i = given_.load();
  if (i == count_ || ended_.load()) {
    exhausted_ = true;
    return spisator::core::kNoMoreEntries;
  }
  if (slow_ && i % 4 == 3) ::Sleep(1);
  name_ = Name(i);
  entry.name = name_;
  entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
  given_.store(i + 1);
  return spisator::core::kFoundEntry;
}

std::uint64_t SlowShare::QueryFileSize(std::u16string_view path) {
  if (slow_) ::Sleep(1);
  // "...\plik<i>.dat"
  const std::u16string_view digits = path.substr(path.rfind(u'\\') + 5);
  // Past the backslash and "plik", "12.dat" is left; dropping its last four characters gives i =
  // 12, so 1156 bytes.
  int i = 0;
  for (std::size_t k = 0; k + 4 < digits.size(); ++k) i = i * 10 + (digits[k] - u'0');
  return Size(i);
}

std::u16string SlowShare::Name(int i) { return u"plik" + spisator::core::IntToText(i) + u".dat"; }

}  // namespace test
