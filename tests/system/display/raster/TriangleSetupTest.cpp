// The rectangle setup against the general triangle setup: for upright
// rectangles of every placement, size, orientation, texture range and
// address mode, both must make the same triangle, bit for bit.
#include "system/display/raster/TriangleSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace Orvane::System::Raster {
namespace {

D3DTLVERTEX Corner(float x, float y, float u, float v, D3DCOLOR color, D3DCOLOR specular) {
  return D3DTLVERTEX{x, y, 0.0f, 1.0f, color, specular, u, v};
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
  const DWORD modes[] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER};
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
    const D3DCOLOR color = D3DCOLOR(rng()), specular = D3DCOLOR(rng());
    const D3DTLVERTEX tl = Corner(x0, y0, uL, vT, color, specular), tr = Corner(x1, y0, uR, vT, color, specular);
    const D3DTLVERTEX bl = Corner(x0, y1, uL, vB, color, specular);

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

}  // namespace
}  // namespace Orvane::System::Raster
