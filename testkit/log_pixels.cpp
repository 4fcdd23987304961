/*
 * Saves the registry value, writes the new one, and undoes that in the destructor through the same
 * open key.
 */
#include "log_pixels.h"

namespace test {

namespace {

constexpr wchar_t kDesktop[] = L"Control Panel\\Desktop";
constexpr wchar_t kLogPixels[] = L"LogPixels";

void Write(HKEY key, DWORD dpi) {
  ::RegSetValueExW(key, kLogPixels, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi));
}

}  // namespace

LogPixelsSetting::LogPixelsSetting(DWORD dpi) {
  ::RegCreateKeyExW(HKEY_CURRENT_USER, kDesktop, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                    &key_, nullptr);
  DWORD size = sizeof(old_);
  // A failed query counts as absent, and the destructor then deletes the value instead of writing
  // old_.
  had_ = ::RegQueryValueExW(key_, kLogPixels, nullptr, nullptr, reinterpret_cast<BYTE*>(&old_),
                            &size) == ERROR_SUCCESS;
  // Must follow the query, or the destructor would restore the test's own dpi.
  Write(key_, dpi);
}

LogPixelsSetting::~LogPixelsSetting() {
  if (had_)
    Write(key_, old_);
  else
    ::RegDeleteValueW(key_, kLogPixels);
  ::RegCloseKey(key_);
}

}  // namespace test
