#pragma once
// A single colour to fill shapes and text with. A Color converts to a brush,
// so g.FillRectangle(Color::Red, r) reads as it should.
#include "base/Export.h"
#include "host/Color.h"

namespace Orvane {

class ORVANE_API SolidBrush {
 public:
  constexpr SolidBrush(Orvane::Color color) noexcept : color_(color) {}
  constexpr Orvane::Color Color() const noexcept { return color_; }
  constexpr void SetColor(Orvane::Color color) noexcept { color_ = color; }

 private:
  Orvane::Color color_;
};

}  // namespace Orvane
