#include "ui/strings.h"

#include "core/join.h"
#include "ui/exception.h"

namespace ui {

void TStringList::Add(std::u16string_view text) {
  if (!texts_.Add(text)) throw Exception(u"Out of memory");
}

void TStringList::Clear() { texts_.Clear(); }

std::u16string_view TStringList::View(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= texts_.Count())
    throw Exception(u"List index out of bounds");
  return texts_.View(static_cast<std::size_t>(index));
}

std::u16string TStringList::Text() const {
  return spisator::core::JoinRowsAsLines(texts_.Count(),
                                         [this](std::size_t i) { return texts_.View(i); });
}

}  // namespace ui
