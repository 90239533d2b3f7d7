#include "system/display/raster/TriangleSetup.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvane::System::Raster {
namespace {

__extension__ typedef __int128 Int128;

constexpr int kColorShift = 16;    // colour planes: 16 fractional bits
constexpr int kTexelShift = 8;     // texel coordinates arrive with 8, planes have 16
constexpr std::int64_t kMaxTexelUnits = std::int64_t(1) << 22;  // +-16384 texels
constexpr std::int64_t kMaxGradient = std::int64_t(1) << 40;
constexpr std::int64_t kMaxOffset = std::int64_t(1) << 52;
constexpr int kMaxAttributes = 8 + 2 * kMaxSpaces;

struct SetupVertex {
  std::int64_t x = 0, y = 0;  // 1/256 pixel
  std::int64_t attr[kMaxAttributes] = {};
};

// A vertex while clipping at the guard band.
struct ClipVertex {
  double x = 0, y = 0;
  double attr[kMaxAttributes] = {};
};

template <class T>
T FloorDiv(T a, T b) noexcept {  // b > 0
  T q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

constexpr bool FitsInt64(Int128 v) noexcept {
  return v >= Int128(std::numeric_limits<std::int64_t>::min() / 4) &&
         v <= Int128(std::numeric_limits<std::int64_t>::max() / 4);
}

// The exact quotient n / d rounded half up, clamped to +-limit.
std::int64_t RoundDiv(Int128 n, std::int64_t d, std::int64_t limit) noexcept {
  Int128 den = d;
  if (den < 0) {
    n = -n;
    den = -den;
  }
  const Int128 num = 2 * n + den;
  den *= 2;
  Int128 q;
  if (FitsInt64(num) && FitsInt64(den))
    q = FloorDiv(std::int64_t(num), std::int64_t(den));
  else
    q = FloorDiv(num, den);
  return std::int64_t(std::clamp<Int128>(q, -limit, limit));
}

std::int64_t TexelUnits(float t, int size) noexcept {
  double units = double(t) * size * 256.0;
  if (!std::isfinite(units)) return 0;
  return std::llround(std::clamp(units, -0x1p50, 0x1p50));
}

Plane MakePlane(const SetupVertex (&v)[3], int attr, int shift, std::int64_t area) noexcept {
  const std::int64_t v0 = v[0].attr[attr];
  const std::int64_t d1 = v[1].attr[attr] - v0, d2 = v[2].attr[attr] - v0;
  if (d1 == 0 && d2 == 0) return Plane{v0 * (std::int64_t(1) << shift), 0, 0};
  const std::int64_t ex1 = v[1].x - v[0].x, ey1 = v[1].y - v[0].y;
  const std::int64_t ex2 = v[2].x - v[0].x, ey2 = v[2].y - v[0].y;
  const Int128 numX = Int128(d1) * ey2 - Int128(d2) * ey1;
  const Int128 numY = Int128(d2) * ex1 - Int128(d1) * ex2;
  const Int128 scale = Int128(1) << shift;
  Plane p;
  p.dx = RoundDiv(numX * (scale << kSubPixelBits), area, kMaxGradient);
  p.dy = RoundDiv(numY * (scale << kSubPixelBits), area, kMaxGradient);
  p.a00 = RoundDiv((Int128(v0) * area - numX * v[0].x - numY * v[0].y) * scale, area, kMaxOffset);
  return p;
}

// Shifts a triangle's texel coordinates by whole periods of a repeating
// address mode (keeping every sample) and bounds them.
void BoundTexels(SetupVertex (&v)[3], int attr, int size, DWORD mode) noexcept {
  std::int64_t period = 0;
  if (mode == D3DTADDRESS_WRAP) period = std::int64_t(size) << 8;
  if (mode == D3DTADDRESS_MIRROR) period = std::int64_t(size) << 9;
  if (period > 0) {
    const std::int64_t low = std::min({v[0].attr[attr], v[1].attr[attr], v[2].attr[attr]});
    const std::int64_t shift = FloorDiv(low, period) * period;
    for (auto& x : v) x.attr[attr] -= shift;
  }
  for (auto& x : v) x.attr[attr] = std::clamp(x.attr[attr], -kMaxTexelUnits, kMaxTexelUnits);
}

void Build(SetupVertex (&v)[3], const SetupParams& params, std::vector<Triangle>& out) {
  const std::int64_t area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[1].y - v[0].y) * (v[2].x - v[0].x);
  if (area == 0) return;

  Triangle t;
  const std::int64_t minXs = std::min({v[0].x, v[1].x, v[2].x}), maxXs = std::max({v[0].x, v[1].x, v[2].x});
  const std::int64_t minYs = std::min({v[0].y, v[1].y, v[2].y}), maxYs = std::max({v[0].y, v[1].y, v[2].y});
  constexpr std::int64_t unit = 1 << kSubPixelBits;
  t.minX = int(std::max<std::int64_t>(params.clip.left, FloorDiv(minXs + unit - 1, unit)));
  t.maxX = int(std::min<std::int64_t>(params.clip.right - 1, FloorDiv(maxXs, unit)));
  t.minY = int(std::max<std::int64_t>(params.clip.top, FloorDiv(minYs + unit - 1, unit)));
  t.maxY = int(std::min<std::int64_t>(params.clip.bottom - 1, FloorDiv(maxYs, unit)));
  if (t.minX > t.maxX || t.minY > t.maxY) return;

  // Edges run clockwise on the screen, so the inside is where all are >= 0.
  const int order[3] = {0, area > 0 ? 1 : 2, area > 0 ? 2 : 1};
  for (int i = 0; i < 3; ++i) {
    const SetupVertex& a = v[order[i]];
    const SetupVertex& b = v[order[(i + 1) % 3]];
    const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
    const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    t.edges[i] = Edge{-dy * unit, dx * unit, dy * a.x - dx * a.y - (topLeft ? 0 : 1)};
  }

  for (int ch = 0; ch < 4; ++ch) {
    t.diffuse[ch] = MakePlane(v, ch, kColorShift, area);
    t.specular[ch] = MakePlane(v, 4 + ch, kColorShift, area);
  }
  for (int s = 0; s < params.spaceCount; ++s) {
    const TexSpace& space = params.spaces[s];
    BoundTexels(v, 8 + 2 * s, space.width, space.addressU);
    BoundTexels(v, 9 + 2 * s, space.height, space.addressV);
    t.u[s] = MakePlane(v, 8 + 2 * s, kTexelShift, area);
    t.v[s] = MakePlane(v, 9 + 2 * s, kTexelShift, area);
    const double ux = double(t.u[s].dx), vx = double(t.v[s].dx), uy = double(t.u[s].dy), vy = double(t.v[s].dy);
    t.minify[s] = std::max(ux * ux + vx * vx, uy * uy + vy * vy) > 0x1p32;
  }
  out.push_back(t);
}

bool Culled(double area, Cull cull) noexcept {
  return (cull == Cull::Clockwise && area > 0) || (cull == Cull::CounterClockwise && area < 0);
}

// Keeps the part of the polygon on the inside of one boundary.
int ClipAgainst(const ClipVertex* in, int n, ClipVertex* out, int attrs, bool alongX, double bound, bool keepBelow) {
  int m = 0;
  auto inside = [&](const ClipVertex& p) {
    const double c = alongX ? p.x : p.y;
    return keepBelow ? c <= bound : c >= bound;
  };
  for (int i = 0; i < n; ++i) {
    const ClipVertex& a = in[i];
    const ClipVertex& b = in[(i + 1) % n];
    const bool ia = inside(a), ib = inside(b);
    if (ia) out[m++] = a;
    if (ia != ib) {
      const double ca = alongX ? a.x : a.y, cb = alongX ? b.x : b.y;
      const double f = (bound - ca) / (cb - ca);
      ClipVertex p;
      p.x = alongX ? bound : a.x + (b.x - a.x) * f;
      p.y = alongX ? a.y + (b.y - a.y) * f : bound;
      for (int k = 0; k < attrs; ++k) p.attr[k] = a.attr[k] + (b.attr[k] - a.attr[k]) * f;
      out[m++] = p;
    }
  }
  return m;
}

}  // namespace

void SetupTriangle(const D3DTLVERTEX& v0, const D3DTLVERTEX& v1, const D3DTLVERTEX& v2, const SetupParams& params,
                   std::vector<Triangle>& out) {
  const D3DTLVERTEX* in[3] = {&v0, &v1, &v2};
  for (const D3DTLVERTEX* p : in)
    if (!std::isfinite(p->sx) || !std::isfinite(p->sy)) return;
  if (params.clip.Empty()) return;

  const int attrs = 8 + 2 * params.spaceCount;
  SetupVertex sv[3];
  for (int i = 0; i < 3; ++i) {
    const D3DTLVERTEX& colours = *in[params.flatVertex >= 0 ? params.flatVertex : i];
    for (int ch = 0; ch < 4; ++ch) {
      sv[i].attr[ch] = (colours.color >> (8 * ch)) & 0xFF;
      sv[i].attr[4 + ch] = (colours.specular >> (8 * ch)) & 0xFF;
    }
    for (int s = 0; s < params.spaceCount; ++s) {
      const TexSpace& space = params.spaces[s];
      sv[i].attr[8 + 2 * s] = TexelUnits(in[i]->tu, space.width);
      sv[i].attr[9 + 2 * s] = TexelUnits(in[i]->tv, space.height);
    }
  }

  bool inGuardBand = true;
  for (const D3DTLVERTEX* p : in)
    if (!(std::fabs(p->sx) <= kGuardBand && std::fabs(p->sy) <= kGuardBand)) inGuardBand = false;

  if (inGuardBand) {
    for (int i = 0; i < 3; ++i) {
      sv[i].x = SnapCoordinate(in[i]->sx);
      sv[i].y = SnapCoordinate(in[i]->sy);
    }
    const std::int64_t area =
        (sv[1].x - sv[0].x) * (sv[2].y - sv[0].y) - (sv[1].y - sv[0].y) * (sv[2].x - sv[0].x);
    if (Culled(double(area), params.cull)) return;
    Build(sv, params, out);
    return;
  }

  // Far outside: cut the triangle down to the clip rectangle (with a pixel
  // to spare, so the new edges cover no pixel centre) and scan the pieces.
  const double area = (double(v1.sx) - v0.sx) * (double(v2.sy) - v0.sy) -
                      (double(v1.sy) - v0.sy) * (double(v2.sx) - v0.sx);
  if (area == 0 || Culled(area, params.cull)) return;
  ClipVertex poly[2][9];
  for (int i = 0; i < 3; ++i) {
    poly[0][i].x = in[i]->sx;
    poly[0][i].y = in[i]->sy;
    for (int k = 0; k < attrs; ++k) poly[0][i].attr[k] = double(sv[i].attr[k]);
  }
  int n = 3;
  n = ClipAgainst(poly[0], n, poly[1], attrs, true, params.clip.left - 1.0, false);
  n = ClipAgainst(poly[1], n, poly[0], attrs, true, params.clip.right + 1.0, true);
  n = ClipAgainst(poly[0], n, poly[1], attrs, false, params.clip.top - 1.0, false);
  n = ClipAgainst(poly[1], n, poly[0], attrs, false, params.clip.bottom + 1.0, true);
  for (int i = 1; i + 1 < n; ++i) {
    const ClipVertex* corner[3] = {&poly[0][0], &poly[0][i], &poly[0][i + 1]};
    SetupVertex piece[3];
    for (int j = 0; j < 3; ++j) {
      piece[j].x = SnapCoordinate(corner[j]->x);
      piece[j].y = SnapCoordinate(corner[j]->y);
      for (int k = 0; k < attrs; ++k) {
        const std::int64_t value = std::llround(corner[j]->attr[k]);
        piece[j].attr[k] = k < 8 ? std::clamp<std::int64_t>(value, 0, 255) : value;
      }
    }
    Build(piece, params, out);
  }
}

}  // namespace Orvane::System::Raster
