// System colours set for one test and put back afterwards.
#pragma once

#include <windows.h>

#include <vector>

namespace test {

// Sets `colours` as the system's colours of `elements` while it lives, and the saved ones after.
class SystemColours {
 public:
  SystemColours(std::vector<int> elements, std::vector<COLORREF> colours);
  ~SystemColours();
  SystemColours(const SystemColours&) = delete;
  SystemColours& operator=(const SystemColours&) = delete;
  // Whether the system took the colours.
  bool Ok() const { return ok_; }

 private:
  std::vector<int> elements_;
  std::vector<COLORREF> saved_;
  bool ok_ = false;
};

}  // namespace test
