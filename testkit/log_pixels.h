// The user's "LogPixels" setting (the system DPI that processes started afterwards take under
// Wine) set for as long as the object lives and put back after, as it was or absent.
#pragma once

#include <windows.h>

namespace test {

class LogPixelsSetting {
 public:
  explicit LogPixelsSetting(DWORD dpi);
  ~LogPixelsSetting();
  LogPixelsSetting(const LogPixelsSetting&) = delete;
  LogPixelsSetting& operator=(const LogPixelsSetting&) = delete;

 private:
  HKEY key_ = nullptr;
  DWORD old_ = 96;
  bool had_ = false;
};

}  // namespace test
