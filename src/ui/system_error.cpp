/*
 * Fetches the system's message for an error code, trims its ending, and builds a text from the
 * fallback word and the number when nothing is left.
 */
#include "ui/system_error.h"

#include "core/text.h"
#include "ui/handle.h"

namespace ui {

std::u16string SystemErrorText(DWORD error, std::u16string_view fallbackWord) {
  wchar_t* raw = nullptr;
  // With ALLOCATE_BUFFER the call writes the address of its own buffer into `raw`, hence the cast
  // of a pointer to a pointer.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
  const UniqueLocal owner(raw);
  std::u16string text = length != 0 && raw != nullptr
                            ? std::u16string(reinterpret_cast<const char16_t*>(raw), length)
                            : std::u16string();
  // The system's texts end in a full stop and a line break, or in neither.
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ' ||
                           text.back() == u'.'))
    text.pop_back();
  // Reached when the lookup failed, and also when trimming removed every character.
  if (text.empty()) {
    text.assign(fallbackWord);
    text += u' ';
    spisator::core::AppendDecimal(text, error);
  }
  return text;
}

}  // namespace ui
