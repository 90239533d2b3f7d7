#include "system/display/raster/QuadOutline.h"

#include <algorithm>

namespace Orvane::System::Raster {
namespace {

// Twice the signed area of the corners a, b, c; the corners lie within the
// guard band, so it fits 64 bits.
std::int64_t Turn(const std::int64_t (&xs)[4], const std::int64_t (&ys)[4], int a, int b, int c) noexcept {
  return (xs[b] - xs[a]) * (ys[c] - ys[a]) - (ys[b] - ys[a]) * (xs[c] - xs[a]);
}

bool Complementary(const Edge& e, const Edge& f) noexcept { return f.a == -e.a && f.b == -e.b && f.c == -e.c - 1; }

}  // namespace

bool OutlineQuad(const Triangle& first, const Triangle& second, const std::int64_t (&xs)[4],
                 const std::int64_t (&ys)[4], QuadOutline& out) noexcept {
  // Going round p0, p1, p3, p2, every corner turns the same way, and not
  // by nothing.
  const std::int64_t turns[4] = {Turn(xs, ys, 0, 1, 3), Turn(xs, ys, 1, 3, 2), Turn(xs, ys, 3, 2, 0),
                                 Turn(xs, ys, 2, 0, 1)};
  for (std::int64_t t : turns)
    if (t == 0 || (t > 0) != (turns[0] > 0)) return false;

  // The diagonal is the one edge the triangles share, run in opposite
  // directions, with the top-left rule giving each pixel on it to one.
  int shared = -1, other = -1;
  for (int i = 0; i < 3 && shared < 0; ++i)
    for (int j = 0; j < 3; ++j)
      if (Complementary(first.edges[i], second.edges[j])) {
        shared = i;
        other = j;
        break;
      }
  if (shared < 0) return false;
  int side = 0;
  for (int i = 0; i < 3; ++i) {
    if (i != shared) out.sides[side++] = first.edges[i];
    if (i != other) out.sides[side++] = second.edges[i];
  }
  out.diagonal = first.edges[shared];
  out.minX = std::min(first.minX, second.minX);
  out.minY = std::min(first.minY, second.minY);
  out.maxX = std::max(first.maxX, second.maxX);
  out.maxY = std::max(first.maxY, second.maxY);
  return true;
}

}  // namespace Orvane::System::Raster
