#pragma once
// Reading back what the window system shows: a window's client pixels, or
// a part of the screen as this process's windows make it up (each shown
// top-level window's client area over a black desktop, in stacking order).
// Works the same with and without a display.
#include <cstdint>
#include <vector>

#include "orvane/platform/Rect.h"

namespace Orvane::System::Window {

class Window;

// Pixels 0xAARRGGBB, alpha 0xFF, rows top first without padding.
struct CapturedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;

  std::uint32_t At(int x, int y) const { return argb.at(static_cast<std::size_t>(y) * width + x); }
};

class ScreenCapture {
 public:
  // `area` in the window's client coordinates, shown or not; parts outside
  // its client area (or its ancestors') come out black. Throws std::invalid_argument for an empty
  // or oversized area.
  static CapturedImage Client(Window& window, const RECT& area);
  // `area` in screen coordinates.
  static CapturedImage Screen(const RECT& area);
};

}  // namespace Orvane::System::Window
