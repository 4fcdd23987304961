#include "core/size_label.h"

#include "core/text.h"

namespace spisator::core {

std::u16string FormatSizeLabel(std::uint64_t size, std::u16string_view decimalSeparator) {
  if (size == 0) return std::u16string(kNoSizeLabel);

  std::u16string label;
  label.reserve(24 + decimalSeparator.size());
  if (size < 1024) {
    AppendDecimal(label, size);
    label += u" (B)";
    return label;
  }

  int shift = 30;
  std::u16string_view unit = u" (GB)";
  if (size < (std::uint64_t{1} << 20)) {
    shift = 10;
    unit = u" (KB)";
  } else if (size < (std::uint64_t{1} << 30)) {
    shift = 20;
    unit = u" (MB)";
  }

  // Integer arithmetic keeps the rounding exact: a double would misplace halves of large sizes.
  // The remainder is below 2^30, so remainder * 100 cannot overflow.
  const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
  std::uint64_t whole = size >> shift;
  std::uint64_t hundredths = ((size & mask) * 100 + (std::uint64_t{1} << (shift - 1))) >> shift;
  if (hundredths == 100) {
    ++whole;
    hundredths = 0;
  }

  AppendDecimal(label, whole);
  label += decimalSeparator;
  label.push_back(static_cast<char16_t>(u'0' + hundredths / 10));
  label.push_back(static_cast<char16_t>(u'0' + hundredths % 10));
  label += unit;
  return label;
}

}  // namespace spisator::core
