#pragma once
// A quad drawn as two triangles that share a diagonal, scanned as one
// shape: each row is the run of pixels inside its four sides, and the
// diagonal splits that run between the two triangles. This covers exactly
// the pixels the two triangles cover when the quad is strictly convex and
// neither end of the diagonal lies on a pixel centre (there the top-left
// rule of the triangles' own edges decides, and the sides may not agree).
#include <cstdint>

#include "system/display/raster/TriangleSetup.h"

namespace Orvane::System::Raster {

struct QuadOutline {
  // The quad's sides: a pixel is inside where all are >= 0.
  Edge sides[4];
  // The first triangle's edge along the diagonal: >= 0 on its side, < 0 on
  // the second triangle's.
  Edge diagonal;
  // Inclusive pixel bounds: those of both triangles together.
  int minX = 0, minY = 0, maxX = -1, maxY = -1;
};

// The outline of the triangles `first` (corners p0, p1, p2) and `second`
// (p1, p3, p2) as SetupTriangle made them from these snapped corners
// (1/256 pixel); false when they cannot be scanned as one (see above).
bool OutlineQuad(const Triangle& first, const Triangle& second, const std::int64_t (&xs)[4],
                 const std::int64_t (&ys)[4], QuadOutline& out) noexcept;

}  // namespace Orvane::System::Raster
