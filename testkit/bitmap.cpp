/*
 * Keeps a 32-bit DIB section selected into a memory device context, so that GDI paints into the
 * same memory that At reads directly. Count and Bounds cut the area down to the bitmap before they
 * ask At for each pixel; a direct caller of At must keep x and y inside the bitmap itself.
 */
#include "bitmap.h"

#include <algorithm>

namespace test {

Bitmap::Bitmap(int width, int height) : width_(width), height_(height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // A memory device context like the screen's.
  dc_ = ::CreateCompatibleDC(nullptr);
  bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bits_ = static_cast<std::uint32_t*>(bits);
  // The context's first bitmap is kept because the destructor must select it back: GDI does not
  // delete a bitmap that is still selected.
  old_ = ::SelectObject(dc_, bitmap_);
}

Bitmap::~Bitmap() {
  ::SelectObject(dc_, old_);
  ::DeleteObject(bitmap_);
  ::DeleteDC(dc_);
}

COLORREF Bitmap::At(int x, int y) const {
  ::GdiFlush();
  // GDI may batch its drawing, hence the flush before this read. Rows of 32-bit pixels have no
  // padding, so the index is y * width + x. Red and blue change places: 0x00112233 in memory
  // becomes the COLORREF 0x00332211.
  const std::uint32_t p = bits_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                static_cast<std::size_t>(x)];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

int Bitmap::Count(COLORREF colour, const RECT& area) const {
  int n = 0;
  for (int y = std::max(0, static_cast<int>(area.top));
       y < std::min(height_, static_cast<int>(area.bottom)); ++y)
    for (int x = std::max(0, static_cast<int>(area.left));
         x < std::min(width_, static_cast<int>(area.right)); ++x)
      if (At(x, y) == colour) ++n;
  return n;
}

RECT Bitmap::Bounds(COLORREF colour, const RECT& area) const {
  // Starts inside out, so that the first match sets all four edges. Right and bottom are
  // exclusive: matches at (3,5) and (7,6) give {3, 5, 8, 7}.
  RECT r{area.right, area.bottom, area.left, area.top};
  for (int y = std::max(0, static_cast<int>(area.top));
       y < std::min(height_, static_cast<int>(area.bottom)); ++y)
    for (int x = std::max(0, static_cast<int>(area.left));
         x < std::min(width_, static_cast<int>(area.right)); ++x)
      if (At(x, y) == colour) {
        r.left = std::min(r.left, static_cast<LONG>(x));
        r.top = std::min(r.top, static_cast<LONG>(y));
        r.right = std::max(r.right, static_cast<LONG>(x + 1));
        r.bottom = std::max(r.bottom, static_cast<LONG>(y + 1));
      }
  if (r.left >= r.right) r = RECT{0, 0, 0, 0};
  return r;
}

void Bitmap::Fill(COLORREF colour) {
  const RECT all{0, 0, width_, height_};
  HBRUSH brush = ::CreateSolidBrush(colour);
  ::FillRect(dc_, &all, brush);
  ::DeleteObject(brush);
}

}  // namespace test
