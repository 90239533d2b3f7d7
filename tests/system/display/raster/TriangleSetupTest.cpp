// The general triangle setup's planes against the exact rational planes,
// for small triangles near the origin and for large and far ones; and the
// rectangle setup against the general one: for upright rectangles of every
// placement, size, orientation, texture range and address mode, both must
// make the same triangle, bit for bit; and the quad setup likewise, for
// turned sprites and quads whose halves map the texture differently.
#include "system/display/raster/TriangleSetup.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "system/display/raster/QuadOutline.h"

namespace Orvane::System::Raster {
namespace {

Vertex Corner(float x, float y, float u, float v, std::uint32_t color, std::uint32_t specular) {
  return Vertex{x, y, color, specular, u, v};
}

__extension__ typedef __int128 Int128;

// floor((2n + d) / 2d): n / d rounded half up.
Int128 RoundHalfUp(Int128 n, Int128 d) {
  if (d < 0) n = -n, d = -d;
  const Int128 num = 2 * n + d, den = 2 * d;
  Int128 q = num / den;
  if (num % den != 0 && num < 0) --q;
  return q;
}

// The plane through three values at three points (coordinates in 1/256
// pixel), with `fraction` fractional bits: by Cramer's rule, value(x, y) =
// (gx * x + gy * y + g0) / det per 1/256 pixel.
Plane ExactPlane(const Int128 (&x)[3], const Int128 (&y)[3], const Int128 (&value)[3], int fraction) {
  const Int128 det = x[0] * (y[1] - y[2]) + x[1] * (y[2] - y[0]) + x[2] * (y[0] - y[1]);
  const Int128 gx = value[0] * (y[1] - y[2]) + value[1] * (y[2] - y[0]) + value[2] * (y[0] - y[1]);
  const Int128 gy = value[0] * (x[2] - x[1]) + value[1] * (x[0] - x[2]) + value[2] * (x[1] - x[0]);
  const Int128 g0 = value[0] * (x[1] * y[2] - x[2] * y[1]) + value[1] * (x[2] * y[0] - x[0] * y[2]) +
                    value[2] * (x[0] * y[1] - x[1] * y[0]);
  const Int128 scale = Int128(1) << fraction;
  return Plane{std::int64_t(RoundHalfUp(g0 * scale, det)), std::int64_t(RoundHalfUp(gx * scale * 256, det)),
               std::int64_t(RoundHalfUp(gy * scale * 256, det))};
}

TEST(TriangleSetupTest, PlanesAreTheExactPlanesRounded) {
  std::mt19937 rng(31);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  SetupParams params;
  params.clip = ClipRect{-(1 << 20), -(1 << 20), 1 << 20, 1 << 20};
  params.spaceCount = 1;
  int checked = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    // Clamping takes no periods off. At 128 texels, odd coordinates fall
    // half way between texel units, which round away from zero.
    const bool halves = pick(0, 1) == 1;
    const TexSpace space{halves ? 128 : 256, 256, TextureAddress::Clamp, TextureAddress::Clamp};
    params.spaces = &space;
    auto units = [&](int t) { return halves ? (t + (t > 0 ? 1 : -1)) / 2 : t; };
    // Sprites near the origin, big triangles, and small ones far out.
    // Quarter pixels: centres and sizes.
    const int reach = std::array{256, 16000, 1 << 21}[pick(0, 2)];
    const int size = std::array{16, 256, 1 << 21}[pick(0, 2)];
    const int cx = pick(-reach, reach), cy = pick(-reach, reach);
    Vertex v[3];
    Int128 x[3], y[3], colour[3], u[3], w[3];
    for (int i = 0; i < 3; ++i) {
      // Coordinates and texel coordinates on their grids, so that snapping
      // and scaling are exact.
      const int qx = cx + pick(-size, size), qy = cy + pick(-size, size);
      const int tu = pick(-65535, 65535), tv = pick(-65535, 65535);
      const int green = pick(0, 255);
      v[i] = Vertex{float(qx) / 4, float(qy) / 4, std::uint32_t(green) << 8, 0, float(tu) / 65536,
                         float(tv) / 65536};
      x[i] = Int128(qx) * 64, y[i] = Int128(qy) * 64, colour[i] = green, u[i] = units(tu), w[i] = tv;
    }
    const Int128 det = x[0] * (y[1] - y[2]) + x[1] * (y[2] - y[0]) + x[2] * (y[0] - y[1]);
    std::vector<Triangle> made;
    SetupTriangle(v[0], v[1], v[2], params, made);
    if (det == 0 || made.size() != 1) continue;
    const Plane planes[3] = {ExactPlane(x, y, colour, 16), ExactPlane(x, y, u, 8), ExactPlane(x, y, w, 8)};
    const Plane* got[3] = {&made[0].diffuse[1], &made[0].u[0], &made[0].v[0]};
    for (int k = 0; k < 3; ++k) {
      // Within the bounds the setup clamps to.
      const Plane& p = planes[k];
      if (std::abs(p.dx) > (std::int64_t(1) << 40) || std::abs(p.dy) > (std::int64_t(1) << 40) ||
          std::abs(p.a00) > (std::int64_t(1) << 52))
        continue;
      ASSERT_TRUE(*got[k] == p) << "trial " << trial << " plane " << k << ": " << got[k]->a00 << " " << got[k]->dx
                                << " " << got[k]->dy << " against " << p.a00 << " " << p.dx << " " << p.dy;
      ++checked;
    }
  }
  EXPECT_GT(checked, 30000);
}

TEST(TriangleSetupTest, RectanglesSetUpAsTheirFirstTriangle) {
  std::mt19937 rng(77);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  // Whole pixels and texels (the usual sprite), fractions, mirrored and
  // empty rectangles, far corners and coordinates past the texture.
  auto coordinate = [&](float scale) {
    switch (pick(0, 4)) {
      case 0: return float(pick(-40, 120));
      case 1: return real(-40.0f, 120.0f);
      case 2: return float(pick(-40, 120)) + 0.5f;
      case 3: return real(-1.0f, 1.0f) * scale;
      default: return float(pick(0, 64)) / 8.0f;
    }
  };
  const TextureAddress modes[] = {TextureAddress::Wrap, TextureAddress::Mirror, TextureAddress::Clamp,
                                  TextureAddress::Border};
  const Cull culls[] = {Cull::None, Cull::Clockwise, Cull::CounterClockwise};
  int drawn = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    TexSpace spaces[3];
    const int spaceCount = pick(0, 3);
    for (int s = 0; s < spaceCount; ++s)
      spaces[s] = TexSpace{pick(1, 300), pick(1, 300), modes[pick(0, 3)], modes[pick(0, 3)]};
    SetupParams params;
    params.clip = ClipRect{pick(0, 20), pick(0, 20), pick(20, 100), pick(20, 100)};
    params.cull = culls[pick(0, 2)];
    params.flatVertex = pick(-1, 2);
    params.spaces = spaces;
    params.spaceCount = spaceCount;

    const float far = pick(0, 9) == 0 ? float(kGuardBand) : 200.0f;
    float x0 = coordinate(far), y0 = coordinate(far);
    float x1 = pick(0, 9) == 0 ? x0 : coordinate(far), y1 = pick(0, 9) == 0 ? y0 : coordinate(far);
    if (pick(0, 1) == 0) x0 = std::round(x0), y0 = std::round(y0), x1 = std::round(x1), y1 = std::round(y1);
    const float textureScale = pick(0, 5) == 0 ? 1000.0f : 3.0f;
    float uL = real(-textureScale, textureScale), uR = pick(0, 5) == 0 ? uL : real(-textureScale, textureScale);
    float vT = real(-textureScale, textureScale), vB = pick(0, 5) == 0 ? vT : real(-textureScale, textureScale);
    if (spaceCount > 0 && pick(0, 3) == 0) {
      // One texel a pixel, as sprites are drawn: whole pixels, a power-of-two texture.
      spaces[0].width = 1 << pick(0, 8);
      spaces[0].height = 1 << pick(0, 8);
      uL = float(pick(-64, 64)) / float(spaces[0].width);
      vT = float(pick(-64, 64)) / float(spaces[0].height);
      uR = uL + (std::round(x1) - std::round(x0)) / float(spaces[0].width);
      vB = vT + (std::round(y1) - std::round(y0)) / float(spaces[0].height);
    }
    const std::uint32_t color = std::uint32_t(rng()), specular = std::uint32_t(rng());
    const Vertex tl = Corner(x0, y0, uL, vT, color, specular), tr = Corner(x1, y0, uR, vT, color, specular);
    const Vertex bl = Corner(x0, y1, uL, vB, color, specular);

    std::vector<Triangle> expected;
    SetupTriangle(tl, tr, bl, params, expected);
    Triangle made;
    const bool any = SetupRectangle(tl, tr, bl, params, made);
    ASSERT_EQ(any, !expected.empty()) << "trial " << trial;
    if (!any) continue;
    ASSERT_EQ(expected.size(), 1u) << "trial " << trial;
    ASSERT_TRUE(made == expected.front()) << "trial " << trial;
    ++drawn;
  }
  // The table reached both answers often.
  EXPECT_GT(drawn, 2000);
  EXPECT_LT(drawn, 18000);
}

// Sprites turned about their centres and exact parallelograms, drawn as a
// strip or as a list, in one colour or not, with the texture whole, in
// part, repeated or far out, often whole periods apart between the halves
// (each half shifts its coordinates by its own periods), and quads whose
// last corner leaves the plane of the first three: wherever the quad setup
// answers, its halves are those of the general setup, bit for bit.
TEST(TriangleSetupTest, QuadsSetUpAsTheirTwoTriangles) {
  std::mt19937 rng(91);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  const TextureAddress modes[] = {TextureAddress::Wrap, TextureAddress::Mirror, TextureAddress::Clamp,
                                  TextureAddress::Border};
  const Cull culls[] = {Cull::None, Cull::Clockwise, Cull::CounterClockwise};
  int quads = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    TexSpace spaces[3];
    const int spaceCount = pick(0, 3);
    for (int s = 0; s < spaceCount; ++s)
      spaces[s] = TexSpace{pick(1, 300), pick(1, 300), modes[pick(0, 3)], modes[pick(0, 3)]};
    SetupParams params;
    params.clip = ClipRect{pick(0, 20), pick(0, 20), pick(20, 100), pick(20, 100)};
    params.cull = culls[pick(0, 2)];
    params.flatVertex = pick(0, 3) == 0 ? 0 : -1;
    params.spaces = spaces;
    params.spaceCount = spaceCount;

    const float size = pick(0, 1) ? float(pick(1, 64)) : real(0.1f, 80.0f);
    const float cx = pick(0, 9) == 0 ? real(-3e6f, 3e6f) : real(-20.0f, 120.0f), cy = real(-20.0f, 120.0f);
    const float angle = pick(0, 7) == 0 ? float(pick(0, 7)) * 0.785398f : real(0.0f, 6.3f);
    const float textureScale = pick(0, 5) == 0 ? 1000.0f : 3.0f;
    float uL = 0, vT = 0, uR = 1, vB = 1;
    if (pick(0, 1)) {
      uL = real(-textureScale, textureScale), uR = real(-textureScale, textureScale);
      vT = real(-textureScale, textureScale), vB = real(-textureScale, textureScale);
    }
    const std::uint32_t color = std::uint32_t(rng()), specular = std::uint32_t(rng());
    Vertex corner[4] = {Corner(-size / 2, -size / 2, uL, vT, color, specular),
                        Corner(size / 2, -size / 2, uR, vT, color, specular),
                        Corner(-size / 2, size / 2, uL, vB, color, specular),
                        Corner(size / 2, size / 2, uR, vB, color, specular)};
    for (Vertex& c : corner) {
      const float x = c.x, y = c.y;
      c.x = cx + x * std::cos(angle) - y * std::sin(angle);
      c.y = cy + x * std::sin(angle) + y * std::cos(angle);
    }
    if (pick(0, 1)) {
      // An exact parallelogram, mapped by an exact affine map: the last
      // corner lies on the first half's planes, and the halves' least
      // coordinates often lie in different periods.
      auto eighths = [&](int range) { return float(pick(-range, range)) / 8.0f; };
      auto sixtyFourths = [&](int range) { return float(pick(-range, range)) / 64.0f; };
      const float x0 = std::round(cx * 8) / 8, y0 = std::round(cy * 8) / 8;
      const float ex1 = eighths(200), ey1 = eighths(200), ex2 = eighths(200), ey2 = eighths(200);
      const float u0 = sixtyFourths(192), du1 = sixtyFourths(128), du2 = sixtyFourths(128);
      const float v0 = sixtyFourths(192), dv1 = sixtyFourths(128), dv2 = sixtyFourths(128);
      corner[0] = Corner(x0, y0, u0, v0, color, specular);
      corner[1] = Corner(x0 + ex1, y0 + ey1, u0 + du1, v0 + dv1, color, specular);
      corner[2] = Corner(x0 + ex2, y0 + ey2, u0 + du2, v0 + dv2, color, specular);
      corner[3] = Corner(x0 + ex1 + ex2, y0 + ey1 + ey2, u0 + du1 + du2, v0 + dv1 + dv2, color, specular);
    }
    if (pick(0, 4) == 0) corner[3].u += real(-1.0f, 1.0f);
    if (pick(0, 9) == 0) corner[pick(0, 3)].diffuse ^= 1;

    const bool list = pick(0, 1);
    // A list repeats the shared corners; a strip's second half runs the
    // other way round, so its culling turns.
    const Vertex copies[3] = {corner[1], corner[3], corner[2]};
    const Vertex* first[3] = {&corner[0], &corner[1], &corner[2]};
    const Vertex* second[3] = {&corner[1], &corner[2], &corner[3]};
    if (list) second[0] = &copies[0], second[1] = &copies[1], second[2] = &copies[2];
    SetupParams secondParams = params;
    if (!list && params.cull != Cull::None)
      secondParams.cull = params.cull == Cull::Clockwise ? Cull::CounterClockwise : Cull::Clockwise;

    std::vector<Triangle> expected;
    SetupTriangle(*first[0], *first[1], *first[2], params, expected);
    SetupTriangle(*second[0], *second[1], *second[2], secondParams, expected);
    Triangle made[2] = {};
    QuadOutline outline;
    if (!SetupQuad(first, params, second, secondParams, list ? copies[1] : corner[3], made, outline)) continue;
    ++quads;
    ASSERT_EQ(expected.size(), 2u) << "trial " << trial;
    ASSERT_TRUE(made[0] == expected[0]) << "trial " << trial << ", first half";
    ASSERT_TRUE(made[1] == expected[1]) << "trial " << trial << ", second half";
  }
  // The table reached both answers often.
  EXPECT_GT(quads, 2000);
  EXPECT_LT(quads, 18000);
}

}  // namespace
}  // namespace Orvane::System::Raster
