#pragma once
// The inputs of one pixel of a triangle, read from its planes: what both
// rasterizers hand the pixel pipeline.
#include "system/display/raster/PixelPipeline.h"
#include "system/display/raster/TriangleSetup.h"

namespace Orvane::System::Raster {

// Which texture space each stage reads its coordinates from (-1: none).
struct StageSpaces {
  int of[kStageCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

PixelInputs InputsAt(const Triangle& triangle, const StageSpaces& spaces, int px, int py) noexcept;

}  // namespace Orvane::System::Raster
