#pragma once
// A colour and a width in pixels for outlines and lines. A Color converts to
// a one-pixel pen. Widths under 1 (0 included) draw one pixel wide, as the
// host library does; a negative or non-finite width raises ArgumentException.
#include "base/Export.h"
#include "host/Color.h"

namespace Orvane {

class ORVANE_API Pen {
 public:
  Pen(Orvane::Color color, float width = 1.0f);
  Orvane::Color Color() const noexcept { return color_; }
  float Width() const noexcept { return width_; }

 private:
  Orvane::Color color_;
  float width_;
};

}  // namespace Orvane
