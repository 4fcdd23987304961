/*
 * Swaps system colours for the object's lifetime, saving the current ones first.
 */
#include "system_colours.h"

#include <utility>

namespace test {

SystemColours::SystemColours(std::vector<int> elements, std::vector<COLORREF> colours)
    : elements_(std::move(elements)) {
  for (int element : elements_) saved_.push_back(::GetSysColor(element));
  // Reads one colour per element, so `colours` must be at least as long as `elements`.
  ok_ = ::SetSysColors(static_cast<int>(elements_.size()), elements_.data(), colours.data()) != 0;
}

SystemColours::~SystemColours() {
  ::SetSysColors(static_cast<int>(elements_.size()), elements_.data(), saved_.data());
}

}  // namespace test
