/*
 * Rewrites drive, UNC and device paths into the "\\?\" form in one pass and hands back the others
 * unchanged.
 */
#include "core/long_path.h"

namespace spisator::core {

std::u16string ToLongPath(const std::u16string& path) {
  if (path.starts_with(u"\\\\?\\")) return path;
  // "\\.\" names the same objects as "\\?\" (the device namespace), only normalised.
  const bool device = path.starts_with(u"\\\\.\\");
  const bool unc = !device && path.starts_with(u"\\\\");
  const bool drive = path.size() >= 3 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
  if (!device && !unc && !drive) return path;
  std::u16string result = unc ? u"\\\\?\\UNC\\" : u"\\\\?\\";
  result.reserve(result.size() + path.size());
  // The copy starts past the prefix already replaced: "\\srv\a" gives "\\?\UNC\srv\a". As `result`
  // ends in a separator, extra leading ones are folded too.
  for (std::size_t i = device ? 4 : unc ? 2 : 0; i < path.size(); ++i) {
    const char16_t c = path[i] == u'/' ? u'\\' : path[i];
    if (c == u'\\' && !result.empty() && result.back() == u'\\') continue;
    result.push_back(c);
  }
  return result;
}

}  // namespace spisator::core
