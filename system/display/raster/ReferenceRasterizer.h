#pragma once
// The rasterizer that is obviously right: every pixel of a triangle's
// bounds is tested against the three edges and, when inside, computed on
// its own from the plane equations and the pixel pipeline. Slow; the fast
// rasterizer is checked against it.
#include "system/display/raster/PixelPipeline.h"
#include "system/display/raster/TriangleSetup.h"

namespace Orvane::System::Raster {

// Which texture space each stage reads its coordinates from (-1: none).
struct StageSpaces {
  int of[kStageCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

class ReferenceRasterizer {
 public:
  static void Draw(const Triangle& triangle, const RasterState& state, const StageSpaces& spaces,
                   const PixelView& target) noexcept;

  // Gathers the inputs of one pixel from the planes.
  static PixelInputs Inputs(const Triangle& triangle, const StageSpaces& spaces, int px, int py) noexcept;
};

}  // namespace Orvane::System::Raster
