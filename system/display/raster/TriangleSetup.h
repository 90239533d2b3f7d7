#pragma once
// Turns three pre-transformed vertices into what scanning needs: edge
// equations on a 1/256-pixel grid with the top-left rule folded in, and
// fixed-point plane equations for the colours and texture coordinates.
//
// Planes are exact: each coefficient is the correctly rounded value of the
// exact rational plane, taken at pixel (0, 0). Two triangles lying in the
// same plane (the halves of an affine quad) therefore give bit-identical
// values at every pixel, and scanning may step them incrementally.
#include <cstdint>
#include <vector>

#include "system/display/raster/RasterState.h"
#include "system/display/raster/Vertex.h"

namespace Orvane::System::Raster {

inline constexpr int kSubPixelBits = 8;
// Vertices farther out than this are clipped geometrically before snapping,
// so that every edge product fits 64 bits.
inline constexpr double kGuardBand = 1 << 20;

// A coordinate on the 1/256-pixel grid, rounded half up; |coordinate| must
// be within the guard band.
inline std::int64_t SnapCoordinate(double coordinate) noexcept {
  const double scaled = coordinate * (1 << kSubPixelBits) + 0.5;
  const std::int64_t t = std::int64_t(scaled);
  return t - (double(t) > scaled);
}

// a * px + b * py + c >= 0 for pixels inside the edge (pixel centres at
// integer coordinates).
struct Edge {
  std::int64_t a = 0;
  std::int64_t b = 0;
  std::int64_t c = 0;
  std::int64_t At(std::int64_t px, std::int64_t py) const noexcept { return a * px + b * py + c; }
  friend bool operator==(const Edge&, const Edge&) = default;
};

// value(px, py) = a00 + dx * px + dy * py, truncated to 32 bits.
struct Plane {
  std::int64_t a00 = 0;
  std::int64_t dx = 0;
  std::int64_t dy = 0;
  // Only the low 32 bits of each term reach the result.
  std::int32_t At(std::int64_t px, std::int64_t py) const noexcept {
    return std::int32_t(std::uint32_t(a00) + std::uint32_t(dx) * std::uint32_t(px) +
                        std::uint32_t(dy) * std::uint32_t(py));
  }
  bool Constant() const noexcept { return dx == 0 && dy == 0; }
  friend bool operator==(const Plane&, const Plane&) = default;
};

// How one texture's coordinates are scaled and kept in range: texel units
// of that size, shifted by whole periods for repeating address modes.
struct TexSpace {
  int width = 1;
  int height = 1;
  TextureAddress addressU = TextureAddress::Wrap;
  TextureAddress addressV = TextureAddress::Wrap;
  friend bool operator==(const TexSpace&, const TexSpace&) = default;
};

inline constexpr int kMaxSpaces = kStageCount;

struct Triangle {
  Edge edges[3];
  // Inclusive pixel bounds, inside the clip rectangle.
  int minX = 0, minY = 0, maxX = -1, maxY = -1;
  // Colour channels (B, G, R, A) with 16 fractional bits.
  Plane diffuse[4];
  Plane specular[4];
  // Texture coordinates in texels with 16 fractional bits, per space.
  Plane u[kMaxSpaces];
  Plane v[kMaxSpaces];
  bool minify[kMaxSpaces] = {};
  friend bool operator==(const Triangle&, const Triangle&) = default;
};

struct SetupParams {
  ClipRect clip;
  Cull cull = Cull::None;
  // Flat shading: the index (0..2) of the vertex whose colours fill the
  // triangle; -1 for Gouraud shading.
  int flatVertex = -1;
  const TexSpace* spaces = nullptr;
  int spaceCount = 0;
};

// Appends the triangles to scan (none when culled, degenerate, invalid or
// outside; several when clipped at the guard band).
void SetupTriangle(const Vertex& v0, const Vertex& v1, const Vertex& v2, const SetupParams& params,
                   std::vector<Triangle>& out);

struct QuadOutline;

// The triangles (p0, p1, p2) and (p1, p3, p2) of a sprite's quad, each
// corner given as it is in `first` and `second` (in any order there) with
// p3 as `last`, bit for bit as SetupTriangle makes them, and their outline
// (see QuadOutline), with the work the halves share done once. Answers
// false, with nothing to draw made, where that does not hold: the corners
// differ in colour, lie outside the guard band, the quad is not strictly
// convex, or either half would be culled, empty or degenerate;
// SetupTriangle then decides. Only the planes of the first
// params.spaceCount spaces are written.
bool SetupQuad(const Vertex* const (&first)[3], const SetupParams& firstParams, const Vertex* const (&second)[3],
               const SetupParams& secondParams, const Vertex& last, Triangle (&out)[2],
               QuadOutline& outline) noexcept;

// The triangle (topLeft, topRight, bottomLeft) of an upright rectangle,
// bit for bit as SetupTriangle makes it, without its general arithmetic:
// topLeft and topRight share y and v, topLeft and bottomLeft share x and
// u, all three share both colours, and every corner lies inside the guard
// band. Answers false where SetupTriangle would make no triangle. Only the
// planes of the first params.spaceCount spaces are written.
bool SetupRectangle(const Vertex& topLeft, const Vertex& topRight, const Vertex& bottomLeft,
                    const SetupParams& params, Triangle& out) noexcept;

}  // namespace Orvane::System::Raster
