#pragma once
// A quad drawn as two triangles that share a diagonal, scanned as one
// shape: each row is the run of pixels inside its four sides, and the
// diagonal splits that run between the two triangles. When the quad is
// strictly convex this covers exactly the pixels the two triangles cover:
// the top-left rule takes a pixel on an edge as if it lay a little right of
// it and a little lower still, so a pixel on a side or a corner falls the
// same way for the quad as for the triangle it belongs to.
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
// (1/256 pixel); false when the quad is not strictly convex.
bool OutlineQuad(const Triangle& first, const Triangle& second, const std::int64_t (&xs)[4],
                 const std::int64_t (&ys)[4], QuadOutline& out) noexcept;

}  // namespace Orvane::System::Raster
