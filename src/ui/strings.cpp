/*
 * Checks int indexes before they reach the packed texts and turns a failed append into an
 * exception. Text needs no check, because the indexes it reads are generated below Count.
 */
#include "ui/strings.h"

#include "core/join.h"
#include "ui/exception.h"

namespace ui {

void TStringList::Add(std::u16string_view text) {
  // The failed result becomes an exception here, so callers have nothing to test.
  if (!texts_.Add(text)) throw Exception(u"Out of memory");
}

void TStringList::Clear() { texts_.Clear(); }

std::size_t TStringList::Checked(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= texts_.Count())
    throw Exception(u"List index out of bounds");
  return static_cast<std::size_t>(index);
}

std::u16string_view TStringList::Read(int index, std::u16string& buffer) const {
  return texts_.Read(Checked(index), buffer);
}

std::u16string TStringList::Get(int index) const { return texts_.Get(Checked(index)); }

std::u16string TStringList::Text() const {
  std::u16string buffer;
  return spisator::core::JoinRowsAsLines(
      texts_.Count(), [this, &buffer](std::size_t i) { return texts_.Read(i, buffer); });
}

}  // namespace ui
