#include "share.h"

#include <windows.h>

namespace test {

namespace {

std::wstring ControlName(const std::wstring& name) { return L"N:\\control\\" + name; }

}  // namespace

bool ShareMounted() {
  return ::GetFileAttributesW(ControlName(L"reset").c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ShareMissing(bool& skip) {
  skip = false;
  if (ShareMounted()) return {};
  // Wine's drive Z: is the host's root.
  if (::GetFileAttributesW(L"Z:\\dev\\fuse") == INVALID_FILE_ATTRIBUTES) {
    skip = true;
    return "THE SHARE'S TESTS DO NOT RUN: this machine has no /dev/fuse, so no share is mounted "
           "(scripts/fuse-share.sh)";
  }
  return "FUSE is here, but no share is mapped as N: (scripts/fuse-share.sh start did not run or "
         "failed)";
}

void TellShare(const std::wstring& action) { ::GetFileAttributesW(ControlName(action).c_str()); }

long long AskShare(const std::wstring& query) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(ControlName(query).c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace test
