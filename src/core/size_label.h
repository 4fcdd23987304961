// The short text shown beside every row: a byte count in B, KB, MB or GB, or "N\A".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace spisator::core {

// The label of a folder and of a file whose size is 0 or unknown.
inline constexpr std::u16string_view kNoSizeLabel = u"N\\A";

// 0 gives "N\A"; below 1024 the plain byte count and " (B)"; then the exact quotient by 1024,
// 1024² or 1024³ with two decimals rounded half away from zero, `decimalSeparator` between
// the whole part and the decimals, and " (KB)", " (MB)" or " (GB)".
std::u16string FormatSizeLabel(std::uint64_t size, std::u16string_view decimalSeparator);

}  // namespace spisator::core
