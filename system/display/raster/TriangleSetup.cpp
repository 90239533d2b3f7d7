#include "system/display/raster/TriangleSetup.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "system/display/raster/QuadOutline.h"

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
  // Written for the attributes in use before they are read; not cleared,
  // which would cost a small sprite's set-up a good part of its time.
  std::int64_t attr[kMaxAttributes];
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

// RoundDiv for |n| < 2^60 and |d| < 2^60.
std::int64_t RoundDiv64(std::int64_t n, std::int64_t d, std::int64_t limit) noexcept {
  if (d < 0) {
    n = -n;
    d = -d;
  }
  return std::clamp(FloorDiv(2 * n + d, 2 * d), -limit, limit);
}

std::int64_t TexelUnits(float t, int size) noexcept {
  double units = double(t) * size * 256.0;
  if (!std::isfinite(units)) return 0;
  // Rounded half away from zero, as llround does, without its call: the
  // fraction is exact below 2^52.
  const double bounded = std::clamp(units, -0x1p50, 0x1p50);
  const std::int64_t whole = std::int64_t(bounded);
  const double fraction = bounded - double(whole);
  return whole + (fraction >= 0.5) - (fraction <= -0.5);
}

// a * b + c * d, false when that leaves 64 bits.
bool MulAdd(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d, std::int64_t& out) noexcept {
  std::int64_t ab, cd;
  return !__builtin_mul_overflow(a, b, &ab) && !__builtin_mul_overflow(c, d, &cd) &&
         !__builtin_add_overflow(ab, cd, &out);
}

// MakePlane in 64 bits, where every step fits them (a triangle of modest
// size near the origin); false otherwise.
bool MakePlane64(std::int64_t v0, std::int64_t d1, std::int64_t d2, std::int64_t ex1, std::int64_t ey1,
                 std::int64_t ex2, std::int64_t ey2, std::int64_t x0, std::int64_t y0, int shift, std::int64_t area,
                 Plane& p) noexcept {
  // RoundDiv64 takes numerators below 2^60.
  constexpr std::int64_t kLimit = std::int64_t(1) << 60;
  const int gradientShift = shift + kSubPixelBits;
  auto fits = [&](std::int64_t n, int bits) { return n > -(kLimit >> bits) && n < (kLimit >> bits); };
  std::int64_t numX, numY, offset;
  if (!fits(area, 0) || !MulAdd(d1, ey2, -d2, ey1, numX) || !MulAdd(d2, ex1, -d1, ex2, numY) ||
      !fits(numX, gradientShift) || !fits(numY, gradientShift))
    return false;
  if (!MulAdd(v0, area, -numX, x0, offset) || !MulAdd(-numY, y0, 1, offset, offset) || !fits(offset, shift))
    return false;
  p.dx = RoundDiv64(numX * (std::int64_t(1) << gradientShift), area, kMaxGradient);
  p.dy = RoundDiv64(numY * (std::int64_t(1) << gradientShift), area, kMaxGradient);
  p.a00 = RoundDiv64(offset * (std::int64_t(1) << shift), area, kMaxOffset);
  return true;
}

// The plane of an attribute that is v0 at the first corner and differs by
// d1 and d2 at the others (not both 0).
Plane SlopedPlane(const SetupVertex (&v)[3], std::int64_t v0, std::int64_t d1, std::int64_t d2, int shift,
                  std::int64_t area) noexcept {
  const std::int64_t ex1 = v[1].x - v[0].x, ey1 = v[1].y - v[0].y;
  const std::int64_t ex2 = v[2].x - v[0].x, ey2 = v[2].y - v[0].y;
  if (Plane fast; MakePlane64(v0, d1, d2, ex1, ey1, ex2, ey2, v[0].x, v[0].y, shift, area, fast)) return fast;
  const Int128 numX = Int128(d1) * ey2 - Int128(d2) * ey1;
  const Int128 numY = Int128(d2) * ex1 - Int128(d1) * ex2;
  const Int128 scale = Int128(1) << shift;
  Plane p;
  p.dx = RoundDiv(numX * (scale << kSubPixelBits), area, kMaxGradient);
  p.dy = RoundDiv(numY * (scale << kSubPixelBits), area, kMaxGradient);
  p.a00 = RoundDiv((Int128(v0) * area - numX * v[0].x - numY * v[0].y) * scale, area, kMaxOffset);
  return p;
}

// The plane of one attribute. Inline: most attributes of a sprite (its
// colours) are the same at every corner.
inline Plane MakePlane(const SetupVertex (&v)[3], int attr, int shift, std::int64_t area) noexcept {
  const std::int64_t v0 = v[0].attr[attr];
  const std::int64_t d1 = v[1].attr[attr] - v0, d2 = v[2].attr[attr] - v0;
  if (d1 == 0 && d2 == 0) return Plane{v0 * (std::int64_t(1) << shift), 0, 0};
  return SlopedPlane(v, v0, d1, d2, shift, area);
}

// Shifts a triangle's texel coordinates by whole periods of a repeating
// address mode (keeping every sample) and bounds them.
// The whole periods to take off texel coordinates whose least is `low`.
std::int64_t PeriodShift(std::int64_t low, int size, TextureAddress mode) noexcept {
  std::int64_t period = 0;
  if (mode == TextureAddress::Wrap) period = std::int64_t(size) << 8;
  if (mode == TextureAddress::Mirror) period = std::int64_t(size) << 9;
  // Most sprites start inside the first period: no division.
  if (period == 0 || (low >= 0 && low < period)) return 0;
  return FloorDiv(low, period) * period;
}

std::int64_t BoundTexel(std::int64_t units, std::int64_t shift) noexcept {
  return std::clamp(units - shift, -kMaxTexelUnits, kMaxTexelUnits);
}

void BoundTexels(SetupVertex (&v)[3], int attr, int size, TextureAddress mode) noexcept {
  const std::int64_t shift = PeriodShift(std::min({v[0].attr[attr], v[1].attr[attr], v[2].attr[attr]}), size, mode);
  for (auto& x : v) x.attr[attr] = BoundTexel(x.attr[attr], shift);
}

// The pixel bounds and the edges of the triangle with snapped corners
// xs, ys and the given signed area (not 0); false when no pixel is inside
// the bounds.
bool Outline(const std::int64_t (&xs)[3], const std::int64_t (&ys)[3], std::int64_t area, const ClipRect& clip,
             Triangle& t) noexcept {
  constexpr std::int64_t kUnit = 1 << kSubPixelBits;
  const std::int64_t minXs = std::min({xs[0], xs[1], xs[2]}), maxXs = std::max({xs[0], xs[1], xs[2]});
  const std::int64_t minYs = std::min({ys[0], ys[1], ys[2]}), maxYs = std::max({ys[0], ys[1], ys[2]});
  t.minX = int(std::max<std::int64_t>(clip.left, FloorDiv(minXs + kUnit - 1, kUnit)));
  t.maxX = int(std::min<std::int64_t>(clip.right - 1, FloorDiv(maxXs, kUnit)));
  t.minY = int(std::max<std::int64_t>(clip.top, FloorDiv(minYs + kUnit - 1, kUnit)));
  t.maxY = int(std::min<std::int64_t>(clip.bottom - 1, FloorDiv(maxYs, kUnit)));
  if (t.minX > t.maxX || t.minY > t.maxY) return false;

  // Edges run clockwise on the screen, so the inside is where all are >= 0.
  const int order[3] = {0, area > 0 ? 1 : 2, area > 0 ? 2 : 1};
  for (int i = 0; i < 3; ++i) {
    const int a = order[i], b = order[(i + 1) % 3];
    const std::int64_t dx = xs[b] - xs[a], dy = ys[b] - ys[a];
    const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    t.edges[i] = Edge{-dy * kUnit, dx * kUnit, dy * xs[a] - dx * ys[a] - (topLeft ? 0 : 1)};
  }
  return true;
}

bool Minifies(const Plane& u, const Plane& v) noexcept {
  const double ux = double(u.dx), vx = double(v.dx), uy = double(u.dy), vy = double(v.dy);
  return std::max(ux * ux + vx * vx, uy * uy + vy * vy) > 0x1p32;
}

// The plane of an attribute that is a0 at coordinate c0 and a1 at c1 along
// one axis and constant along the other, as MakePlane makes it: the same
// exact rational plane, rounded the same way. Answers the offset and the
// gradient along that axis.
std::pair<std::int64_t, std::int64_t> AxisPlane(std::int64_t a0, std::int64_t a1, std::int64_t c0, std::int64_t c1,
                                                int shift) noexcept {
  const std::int64_t d = a1 - a0;
  if (d == 0) return {a0 * (std::int64_t(1) << shift), 0};
  const std::int64_t span = c1 - c0;
  // One texel a pixel (the usual sprite): the quotients are whole.
  if (d == span)
    return {std::clamp((a0 - c0) * (std::int64_t(1) << shift), -kMaxOffset, kMaxOffset),
            std::clamp(std::int64_t(1) << (shift + kSubPixelBits), -kMaxGradient, kMaxGradient)};
  // Sprites on screen need no more than 64 bits; the quotients are the same.
  constexpr std::int64_t kSmall = std::int64_t(1) << 24;
  if (a0 > -kSmall && a0 < kSmall && d > -kSmall && d < kSmall && c0 > -kSmall && c0 < kSmall && span > -kSmall &&
      span < kSmall)
    return {RoundDiv64((a0 * span - d * c0) * (std::int64_t(1) << shift), span, kMaxOffset),
            RoundDiv64(d * (std::int64_t(1) << (shift + kSubPixelBits)), span, kMaxGradient)};
  const Int128 scale = Int128(1) << shift;
  return {RoundDiv((Int128(a0) * span - Int128(d) * c0) * scale, span, kMaxOffset),
          RoundDiv(Int128(d) * (scale << kSubPixelBits), span, kMaxGradient)};
}

void Build(SetupVertex (&v)[3], const SetupParams& params, std::vector<Triangle>& out) {
  const std::int64_t area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[1].y - v[0].y) * (v[2].x - v[0].x);
  if (area == 0) return;

  Triangle& t = out.emplace_back();
  if (!Outline({v[0].x, v[1].x, v[2].x}, {v[0].y, v[1].y, v[2].y}, area, params.clip, t)) {
    out.pop_back();
    return;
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
    t.minify[s] = Minifies(t.u[s], t.v[s]);
  }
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

// The plane of one triangle's texel coordinate, `shift` units off that of
// the triangle whose plane is `p` (their corners' values lie on one plane),
// as MakePlane would make it; false when a bound of MakePlane decides it.
bool ShiftedPlane(const Plane& p, std::int64_t shift, Plane& out) noexcept {
  if (p.Constant()) {
    out = Plane{p.a00 + shift * (std::int64_t(1) << kTexelShift), 0, 0};
    return true;
  }
  const std::int64_t a00 = p.a00 + shift * (std::int64_t(1) << kTexelShift);
  if (p.a00 <= -kMaxOffset || p.a00 >= kMaxOffset || a00 <= -kMaxOffset || a00 >= kMaxOffset) return false;
  out = Plane{a00, p.dx, p.dy};
  return true;
}

// Whether (x, y, t) lies on the plane through the corners of `v`, exactly.
bool OnPlane(const SetupVertex (&v)[3], int attr, std::int64_t area, std::int64_t x, std::int64_t y,
             std::int64_t t) noexcept {
  const std::int64_t t0 = v[0].attr[attr];
  const std::int64_t d1 = v[1].attr[attr] - t0, d2 = v[2].attr[attr] - t0;
  const std::int64_t ex1 = v[1].x - v[0].x, ey1 = v[1].y - v[0].y;
  const std::int64_t ex2 = v[2].x - v[0].x, ey2 = v[2].y - v[0].y;
  const Int128 numX = Int128(d1) * ey2 - Int128(d2) * ey1;
  const Int128 numY = Int128(d2) * ex1 - Int128(d1) * ex2;
  return Int128(t - t0) * area == numX * (x - v[0].x) + numY * (y - v[0].y);
}

}  // namespace

void SetupTriangle(const Vertex& v0, const Vertex& v1, const Vertex& v2, const SetupParams& params,
                   std::vector<Triangle>& out) {
  const Vertex* in[3] = {&v0, &v1, &v2};
  for (const Vertex* p : in)
    if (!std::isfinite(p->x) || !std::isfinite(p->y)) return;
  if (params.clip.Empty()) return;

  const int attrs = 8 + 2 * params.spaceCount;
  SetupVertex sv[3];
  for (int i = 0; i < 3; ++i) {
    const Vertex& colours = *in[params.flatVertex >= 0 ? params.flatVertex : i];
    for (int ch = 0; ch < 4; ++ch) {
      sv[i].attr[ch] = (colours.diffuse >> (8 * ch)) & 0xFF;
      sv[i].attr[4 + ch] = (colours.specular >> (8 * ch)) & 0xFF;
    }
    for (int s = 0; s < params.spaceCount; ++s) {
      const TexSpace& space = params.spaces[s];
      sv[i].attr[8 + 2 * s] = TexelUnits(in[i]->u, space.width);
      sv[i].attr[9 + 2 * s] = TexelUnits(in[i]->v, space.height);
    }
  }

  bool inGuardBand = true;
  for (const Vertex* p : in)
    if (!(std::fabs(p->x) <= kGuardBand && std::fabs(p->y) <= kGuardBand)) inGuardBand = false;

  if (inGuardBand) {
    for (int i = 0; i < 3; ++i) {
      sv[i].x = SnapCoordinate(in[i]->x);
      sv[i].y = SnapCoordinate(in[i]->y);
    }
    const std::int64_t area =
        (sv[1].x - sv[0].x) * (sv[2].y - sv[0].y) - (sv[1].y - sv[0].y) * (sv[2].x - sv[0].x);
    if (Culled(double(area), params.cull)) return;
    Build(sv, params, out);
    return;
  }

  // Far outside: cut the triangle down to the clip rectangle (with a pixel
  // to spare, so the new edges cover no pixel centre) and scan the pieces.
  const double area = (double(v1.x) - v0.x) * (double(v2.y) - v0.y) -
                      (double(v1.y) - v0.y) * (double(v2.x) - v0.x);
  if (area == 0 || Culled(area, params.cull)) return;
  ClipVertex poly[2][9];
  for (int i = 0; i < 3; ++i) {
    poly[0][i].x = in[i]->x;
    poly[0][i].y = in[i]->y;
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

bool SetupRectangle(const Vertex& topLeft, const Vertex& topRight, const Vertex& bottomLeft,
                    const SetupParams& params, Triangle& out) noexcept {
  if (params.clip.Empty()) return false;
  const std::int64_t x0 = SnapCoordinate(topLeft.x), x1 = SnapCoordinate(topRight.x);
  const std::int64_t y0 = SnapCoordinate(topLeft.y), y1 = SnapCoordinate(bottomLeft.y);
  const std::int64_t area = (x1 - x0) * (y1 - y0);
  if (area == 0 || Culled(double(area), params.cull)) return false;
  if (!Outline({x0, x1, x0}, {y0, y0, y1}, area, params.clip, out)) return false;

  for (int ch = 0; ch < 4; ++ch) {
    out.diffuse[ch] = Plane{std::int64_t((topLeft.diffuse >> (8 * ch)) & 0xFF) << kColorShift, 0, 0};
    out.specular[ch] = Plane{std::int64_t((topLeft.specular >> (8 * ch)) & 0xFF) << kColorShift, 0, 0};
  }
  for (int s = 0; s < params.spaceCount; ++s) {
    const TexSpace& space = params.spaces[s];
    const std::int64_t uL = TexelUnits(topLeft.u, space.width), uR = TexelUnits(topRight.u, space.width);
    const std::int64_t vT = TexelUnits(topLeft.v, space.height), vB = TexelUnits(bottomLeft.v, space.height);
    const std::int64_t uShift = PeriodShift(std::min(uL, uR), space.width, space.addressU);
    const std::int64_t vShift = PeriodShift(std::min(vT, vB), space.height, space.addressV);
    const auto [u00, du] = AxisPlane(BoundTexel(uL, uShift), BoundTexel(uR, uShift), x0, x1, kTexelShift);
    const auto [v00, dv] = AxisPlane(BoundTexel(vT, vShift), BoundTexel(vB, vShift), y0, y1, kTexelShift);
    out.u[s] = Plane{u00, du, 0};
    out.v[s] = Plane{v00, 0, dv};
    out.minify[s] = Minifies(out.u[s], out.v[s]);
  }
  return true;
}

bool SetupQuad(const Vertex* const (&first)[3], const SetupParams& firstParams, const Vertex* const (&second)[3],
               const SetupParams& secondParams, const Vertex& last, Triangle (&out)[2],
               QuadOutline& outline) noexcept {
  if (firstParams.clip.Empty() || secondParams.clip.Empty()) return false;
  const Vertex* corners[4] = {first[0], first[1], first[2], &last};
  for (const Vertex* p : corners) {
    // Also false for NaN.
    if (!(std::fabs(p->x) <= kGuardBand && std::fabs(p->y) <= kGuardBand)) return false;
    if (p->diffuse != last.diffuse || p->specular != last.specular) return false;
  }

  // The corners of each half in its own order, snapped once.
  std::int64_t xs[4], ys[4];
  for (int i = 0; i < 4; ++i) {
    xs[i] = SnapCoordinate(corners[i]->x);
    ys[i] = SnapCoordinate(corners[i]->y);
  }
  auto cornerOf = [&](const Vertex* p) { return p == first[0] ? 0 : p == first[1] ? 1 : p == first[2] ? 2 : 3; };
  const Vertex* const* halves[2] = {first, second};
  const SetupParams* params[2] = {&firstParams, &secondParams};
  int index[2][3];
  SetupVertex sv[2][3];
  std::int64_t area[2];
  for (int h = 0; h < 2; ++h) {
    for (int i = 0; i < 3; ++i) {
      // A list repeats the shared corners: the same vertex as another.
      const Vertex* p = halves[h][i];
      int c = cornerOf(p);
      if (c == 3 && p != &last) {
        c = -1;
        for (int k = 0; k < 4 && c < 0; ++k)
          if (corners[k]->x == p->x && corners[k]->y == p->y && corners[k]->u == p->u && corners[k]->v == p->v)
            c = k;
        if (c < 0 || p->diffuse != last.diffuse || p->specular != last.specular) return false;
      }
      index[h][i] = c;
      sv[h][i].x = xs[c];
      sv[h][i].y = ys[c];
    }
    area[h] = (sv[h][1].x - sv[h][0].x) * (sv[h][2].y - sv[h][0].y) -
              (sv[h][1].y - sv[h][0].y) * (sv[h][2].x - sv[h][0].x);
    if (area[h] == 0 || Culled(double(area[h]), params[h]->cull)) return false;
    if (!Outline({sv[h][0].x, sv[h][1].x, sv[h][2].x}, {sv[h][0].y, sv[h][1].y, sv[h][2].y}, area[h],
                 params[h]->clip, out[h]))
      return false;
  }
  // The second half must hold p3, and the first's corners p1 and p2.
  bool hasLast = false, hasFirst = false;
  for (int i = 0; i < 3; ++i) hasLast |= index[1][i] == 3, hasFirst |= index[1][i] == 0;
  if (!hasLast || hasFirst) return false;
  if (!OutlineQuad(out[0], out[1], xs, ys, outline)) return false;

  for (int h = 0; h < 2; ++h)
    for (int ch = 0; ch < 4; ++ch) {
      out[h].diffuse[ch] = Plane{std::int64_t((last.diffuse >> (8 * ch)) & 0xFF) << kColorShift, 0, 0};
      out[h].specular[ch] = Plane{std::int64_t((last.specular >> (8 * ch)) & 0xFF) << kColorShift, 0, 0};
    }
  for (int s = 0; s < firstParams.spaceCount; ++s) {
    const TexSpace& space = firstParams.spaces[s];
    std::int64_t units[2][4];
    for (int i = 0; i < 4; ++i) {
      units[0][i] = TexelUnits(corners[i]->u, space.width);
      units[1][i] = TexelUnits(corners[i]->v, space.height);
    }
    for (int axis = 0; axis < 2; ++axis) {
      const int attr = 8 + 2 * s + axis;
      const int size = axis == 0 ? space.width : space.height;
      const TextureAddress mode = axis == 0 ? space.addressU : space.addressV;
      const std::int64_t* t = units[axis];
      std::int64_t shift[2];
      bool bounded = true;
      for (int h = 0; h < 2; ++h) {
        shift[h] = PeriodShift(std::min({t[index[h][0]], t[index[h][1]], t[index[h][2]]}), size, mode);
        for (int i = 0; i < 3; ++i) {
          const std::int64_t shifted = t[index[h][i]] - shift[h];
          bounded &= shifted > -kMaxTexelUnits && shifted < kMaxTexelUnits;
          sv[h][i].attr[attr] = BoundTexel(t[index[h][i]], shift[h]);
        }
      }
      Plane* planes[2] = {axis == 0 ? &out[0].u[s] : &out[0].v[s], axis == 0 ? &out[1].u[s] : &out[1].v[s]};
      *planes[0] = MakePlane(sv[0], attr, kTexelShift, area[0]);
      // The halves of an affine sprite lie on one plane: the second's is the
      // first's, moved by the whole periods between their shifts.
      if (!bounded || !OnPlane(sv[0], attr, area[0], xs[3], ys[3], t[3] - shift[0]) ||
          !ShiftedPlane(*planes[0], shift[0] - shift[1], *planes[1]))
        *planes[1] = MakePlane(sv[1], attr, kTexelShift, area[1]);
    }
    for (Triangle& t : out) t.minify[s] = Minifies(t.u[s], t.v[s]);
  }
  return true;
}

}  // namespace Orvane::System::Raster
