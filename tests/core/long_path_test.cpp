/*
 * Feeds ToLongPath a table of Windows paths and compares each result with the exact text expected.
 * Drive, UNC and device paths must come back with the long-path prefix, while paths that already
 * have it, relative ones and the empty one must come back unchanged.
 */
#include "core/long_path.h"

#include <string>

#include <gtest/gtest.h>

namespace spisator::core {
namespace {

TEST(ToLongPath, PrefixesAbsolutePathsAndFoldsTheirSeparators) {
  const struct {
    const char* name;
    std::u16string path;
    std::u16string longPath;
  } cases[] = {
      {"drive path", u"C:\\Dane\\zdj\u0119cia", u"\\\\?\\C:\\Dane\\zdj\u0119cia"},
      {"drive root", u"C:\\", u"\\\\?\\C:\\"},
      {"drive root with a doubled separator", u"C:\\\\", u"\\\\?\\C:\\"},
      {"doubled separators inside", u"D:\\a\\\\b\\\\\\c", u"\\\\?\\D:\\a\\b\\c"},
      {"a name ending in a dot or a blank stays", u"C:\\a.\\b ", u"\\\\?\\C:\\a.\\b "},
      {"forward slashes", u"C:/Dane//pliki/", u"\\\\?\\C:\\Dane\\pliki\\"},
      {"mixed slashes", u"e:/a\\/b", u"\\\\?\\e:\\a\\b"},
      {"UNC", u"\\\\serwer\\udzia\u0142\\katalog", u"\\\\?\\UNC\\serwer\\udzia\u0142\\katalog"},
      {"UNC with doubled separators", u"\\\\serwer\\\\udzial\\\\", u"\\\\?\\UNC\\serwer\\udzial\\"},
      // The device namespace, not a server named ".".
      {"device path", u"\\\\.\\C:\\Dane", u"\\\\?\\C:\\Dane"},
      {"device path with doubled separators", u"\\\\.\\C:\\Dane\\\\x", u"\\\\?\\C:\\Dane\\x"},
      {"already prefixed", u"\\\\?\\C:\\a\\\\b", u"\\\\?\\C:\\a\\\\b"},
      {"already prefixed UNC", u"\\\\?\\UNC\\s\\u", u"\\\\?\\UNC\\s\\u"},
      {"relative", u"Dane\\\\pliki", u"Dane\\\\pliki"},
      {"relative to the drive's current folder", u"C:Dane", u"C:Dane"},
      {"rooted without a drive", u"\\Dane", u"\\Dane"},
      {"drive letter alone", u"C:", u"C:"},
      {"empty", u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToLongPath(c.path), c.longPath) << c.name;
}

}  // namespace
}  // namespace spisator::core
