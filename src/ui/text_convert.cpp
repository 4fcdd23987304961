/*
 * Converts in two passes, one to measure and one to fill a string of exactly that length.
 */
#include "ui/text_convert.h"

#include <windows.h>

namespace ui {

std::u16string FromUtf8(std::string_view text) {
  // MultiByteToWideChar treats a size of 0 as an error.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::u16string result(static_cast<std::size_t>(length), u'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, reinterpret_cast<wchar_t*>(result.data()),
                        length);
  return result;
}

}  // namespace ui
