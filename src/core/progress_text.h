// The text that names a running Load's progress, as Polish writes a count of entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace spisator::core {

// "<path> — wczytano <count> <word>…": the count's digits in groups of three parted by no-break
// spaces from five digits on (1234, 12 345), and "pozycję", "pozycje" or "pozycji" as the count
// takes it.
std::u16string LoadProgressText(std::u16string_view path, std::uint64_t entriesRead);

}  // namespace spisator::core
