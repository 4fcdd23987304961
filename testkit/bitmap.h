// A 32-bit device-independent bitmap to paint into and read back pixel by pixel.
#pragma once

#include <windows.h>

#include <cstdint>

namespace test {

class Bitmap {
 public:
  Bitmap(int width, int height);
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  HDC Dc() const { return dc_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The pixel as a COLORREF (red in the low byte).
  COLORREF At(int x, int y) const;
  int Count(COLORREF colour, const RECT& area) const;
  // The smallest rectangle holding every pixel of `colour` inside `area`; empty when there is none.
  RECT Bounds(COLORREF colour, const RECT& area) const;
  void Fill(COLORREF colour);

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

}  // namespace test
