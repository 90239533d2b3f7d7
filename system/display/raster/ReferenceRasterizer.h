#pragma once
// The rasterizer that is obviously right: every pixel of a triangle's
// bounds is tested against the three edges and, when inside, computed on
// its own from the plane equations and the pixel pipeline. Slow; the fast
// rasterizer is checked against it.
#include "system/display/raster/PixelInputs.h"

namespace Orvane::System::Raster {

class ReferenceRasterizer {
 public:
  static void Draw(const Triangle& triangle, const RasterState& state, const StageSpaces& spaces,
                   const PixelView& target) noexcept;
};

}  // namespace Orvane::System::Raster
