// The small vocabulary shared by the UI layer: objects, colours, rectangles and event types.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ui {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// blue * 65536 + green * 256 + red, the layout of a Win32 COLORREF.
using TColor = std::uint32_t;

constexpr TColor RgbColor(int red, int green, int blue) {
  return static_cast<TColor>(red) | (static_cast<TColor>(green) << 8) |
         (static_cast<TColor>(blue) << 16);
}

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// Row states of an owner-drawn list, as bits.
enum TOwnerDrawState : unsigned {
  odSelected = 1u << 0,
  odFocused = 1u << 1,
};

// Mouse buttons and modifier keys held during a mouse event, as bits.
using TShiftState = unsigned;

class TWinControl;

using TNotifyEvent = std::function<void(TObject* sender)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
using TDropFilesEvent =
    std::function<void(TObject* sender, const std::vector<std::u16string>& paths)>;
using TDrawItemEvent =
    std::function<void(TWinControl* control, int index, const TRect& rect, unsigned state)>;

// Design values are pixels at 96 dots per inch.
constexpr int kDesignDpi = 96;

}  // namespace ui
