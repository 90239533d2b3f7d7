// What the rasterizer draws, on both paths: the sprite cases of the
// library's blocks, fill rules, culling, addressing, formats and hostile
// input. Expected values are worked out here from the published meaning.
#include "system/display/raster/Rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/system/display/raster/RasterTestSupport.h"

namespace Orvane::System::Raster {
namespace {

using namespace Testing;

// Runs each test twice, with the parameter true for the reference path and false for the fast one.
// The switch is static and so shared by every Rasterizer, which is why TearDown clears it even
// after a failed test.
class RasterizerTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { Rasterizer::ForceReference(GetParam()); }
  void TearDown() override { Rasterizer::ForceReference(false); }

  // The same seed gives the same texels. With `opaque` the alpha byte is forced to 0xFF, so that
  // blending replaces the background and a test can compare texels exactly.
  static TestSurface RandomTexture(int w, int h, std::uint32_t seed, bool opaque) {
    TestSurface t(w, h, PixelFormat::A8R8G8B8);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) t.Set(x, y, std::uint32_t(rng()) | (opaque ? 0xFF000000u : 0u));
    return t;
  }

  // A failed ASSERT_EQ returns only from this helper, so the calling test runs on to its own
  // checks. ASSERT_EQ also needs the function to return void.
  void Draw(Rasterizer& r, const Quad& q) { ASSERT_EQ(r.Draw(Primitive::TriangleStrip, q.v, 4), DrawResult::Done); }
};

// Halves go up, for negative values too: 2.5 gives 3 and -2.5 gives -2.
int Round(double v) { return int(std::floor(v + 0.5)); }

TEST_P(RasterizerTest, UnrotatedSpriteAtIntegerCornersCopiesTexelsExactly) {
  // left, top, width and height pick the part of the texture in texels; atX and atY are the pixel
  // where its first texel lands.
  struct Case {
    int texW, texH, left, top, width, height, atX, atY;
  };
  // A whole texture, one 16 x 16 cell out of a larger sheet, and an inner part of a 7 x 5 texture
  // whose coordinates, such as 1/7, have no exact float value.
  for (const Case c : {Case{48, 40, 0, 0, 48, 40, 5, 7}, Case{64, 32, 16, 0, 16, 16, 30, 3}, Case{7, 5, 1, 2, 5, 3, 0, 0}}) {
    TestSurface tex = RandomTexture(c.texW, c.texH, 7, true);
    TestSurface target(80, 60, PixelFormat::X8R8G8B8);
    target.FillAll(0xFF102030);
    Rasterizer r;
    RasterState s = SourceState(Block::Texture, tex.View());
    r.SetState(s);
    r.SetTarget(target.View(), Whole(target));
    // Coordinates name texel edges, not centres. For the second case uL is 16/64 = 0.25 and uR is
    // 32/64 = 0.5, so sixteen texels span sixteen pixels and each pixel steps by one whole texel.
    const float uL = float(c.left) / float(c.texW), uR = float(c.left + c.width) / float(c.texW);
    const float vT = float(c.top) / float(c.texH), vB = float(c.top + c.height) / float(c.texH);
    Draw(r, SpriteQuad(float(c.atX), float(c.atY), float(c.atX + c.width), float(c.atY + c.height), uL, vT, uR, vB,
                       0xFFFFFFFF));
    for (int y = 0; y < target.Height(); ++y)
      for (int x = 0; x < target.Width(); ++x) {
        const bool inside = x >= c.atX && x < c.atX + c.width && y >= c.atY && y < c.atY + c.height;
        // Maps the pixel back to its texel: in the second case pixel (33, 5) shows texel (16 + 3,
        // 0 + 2) = (19, 2). The comparison takes in the top byte, which is 0xFF in texels and
        // background alike.
        const std::uint32_t expected = inside ? tex.Get(c.left + x - c.atX, c.top + y - c.atY) : 0xFF102030;
        ASSERT_EQ(target.Get(x, y), expected) << "at " << x << "," << y;
      }
    EXPECT_TRUE(target.BorderIntact());
  }
}

TEST_P(RasterizerTest, MaskModulatesAndLightBrightensAndAlphaBlends) {
  struct Case {
    std::uint32_t mask, light;
    bool opaqueTexels;
  };
  // The cases take one effect at a time: a coloured mask, then added light, then half mask alpha
  // over texels with random alpha, and last all three together.
  for (const Case c : {Case{0xFFC86432, 0, true}, Case{0xFFFFFFFF, 0x00285078, true}, Case{0x80FFFFFF, 0, false},
                       Case{0xC0A0B0C0, 0x00101010, false}}) {
    TestSurface tex = RandomTexture(16, 16, 11, c.opaqueTexels);
    TestSurface target(20, 20, PixelFormat::X8R8G8B8);
    const std::uint32_t background = 0xFF4080C0;
    target.FillAll(background);
    Rasterizer r;
    RasterState s = SourceState(Block::Texture, tex.View());
    r.SetState(s);
    r.SetTarget(target.View(), Whole(target));
    Draw(r, SpriteQuad(2, 2, 18, 18, 0, 0, 1, 1, c.mask, c.light));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const std::uint32_t t = tex.Get(x, y), out = target.Get(x + 2, y + 2);
        // Stage 2 multiplies texel alpha by mask alpha, and the product weighs source against
        // background. Texel alpha 128 under mask alpha 128 gives about 0.25.
        const double alpha = Channel(t, 24) * Channel(c.mask, 24) / 255.0 / 255.0;
        for (int shift : {0, 8, 16}) {
          // Light is added after the mask has scaled the texel, and the sum stops at 255. Texel
          // 200 under mask 200 gives 156.9, rounded to 157; texel 250 under mask 255 with light
          // 120 would reach 370 and becomes 255.
          const int lit = std::min(255, Round(Channel(t, shift) * Channel(c.mask, shift) / 255.0) + Channel(c.light, shift));
          const int expected = Round(lit * alpha + Channel(background, shift) * (1 - alpha));
          // One step of tolerance, because rounding between the stages and the blend may differ
          // from the rounding done here.
          ASSERT_NEAR(Channel(out, shift), expected, 1) << x << "," << y << " shift " << shift;
        }
      }
  }
}

// The grey comes from two stages. The factor 0x80AAAAAA has alpha 128/255, about a half, so stage
// 0 mixes texel t with the white mask into roughly t/2 + 1/2. DotProduct3 then takes 1/2 off both
// inputs and sums four times their products: with 170/255 = 2/3 each channel adds 4 x t/2 x 1/6 =
// t/3.
TEST_P(RasterizerTest, MonotoneBlockDrawsTheMeanOfTheTexelAsGrey) {
  const std::uint32_t texels[] = {0xFF000000, 0xFFFFFFFF, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                  0xFF123456, 0xFFC8641E, 0xFF0A141F, 0xFFFEDCBA, 0xFF7F7F7F, 0xFF010203};
  TestSurface tex(12, 1, PixelFormat::A8R8G8B8);
  for (int i = 0; i < 12; ++i) tex.Set(i, 0, texels[i]);
  TestSurface target(12, 4, PixelFormat::X8R8G8B8);
  target.FillAll(0xFF000000);
  Rasterizer r;
  RasterState s = SourceState(Block::Monotone, tex.View());
  r.SetState(s);
  r.SetTarget(target.View(), Whole(target));
  Draw(r, SpriteQuad(0, 0, 12, 4, 0, 0, 1, 1, 0xFFFFFFFF));
  for (int i = 0; i < 12; ++i) {
    // For 0xFFC8641E this is (30 + 100 + 200) / 3 = 110.
    const double mean = (Channel(texels[i], 0) + Channel(texels[i], 8) + Channel(texels[i], 16)) / 3.0;
    const std::uint32_t out = target.Get(i, 2);
    EXPECT_NEAR(Channel(out, 0), mean, 1.0) << std::hex << texels[i];
    // The dot product puts one value into all three channels, so they must be equal even where
    // that value is a step off the mean.
    EXPECT_EQ(Channel(out, 0), Channel(out, 8));
    EXPECT_EQ(Channel(out, 0), Channel(out, 16));
  }
}

TEST_P(RasterizerTest, GdiTextureSourceShowsPaintingAndHidesClearedTexels) {
  TestSurface tex(8, 8, PixelFormat::A8R8G8B8);
  tex.FillAll(0xFFFFFFFF);                                   // cleared
  for (int x = 0; x < 8; ++x) tex.Set(x, 3, 0x00204060);    // painted: alpha 0
  TestSurface target(8, 8, PixelFormat::X8R8G8B8);
  const std::uint32_t background = 0xFF908070;
  target.FillAll(background);
  Rasterizer r;
  RasterState s = SourceState(Block::Texture, tex.View());
  // Stage 2 alpha becomes texel alpha plus the complement of mask alpha, and the blend factors
  // swap. A cleared texel reaches 255 and so gets weight zero; a painted one keeps only the
  // complement.
  UseGdiSource(s);
  r.SetState(s);
  r.SetTarget(target.View(), Whole(target));
  // With painted alpha 0 the stage yields 255 - 200 = 55, so the source weighs 200/255 and the
  // background 55/255. For red that is 32 x 0.784 + 144 x 0.216, about 56.
  const int maskAlpha = 200;
  Draw(r, SpriteQuad(0, 0, 8, 8, 0, 0, 1, 1, std::uint32_t(maskAlpha) << 24 | 0xFFFFFF));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      if (y != 3) {
        ASSERT_EQ(target.Get(x, y), background);
        continue;
      }
      const double weight = maskAlpha / 255.0;  // mask alpha minus texel alpha 0
      for (int shift : {0, 8, 16}) {
        const double expected = Channel(0x204060, shift) * weight + Channel(background, shift) * (1 - weight);
        EXPECT_NEAR(Channel(target.Get(x, y), shift), expected, 1.0);
      }
    }
}

// Adds 1 to blue for each time a pixel is drawn.
RasterState CountingState() {
  // Callers must give their vertices the colour 0x00000001. With stage 0 disabled that colour goes
  // through without a texture, and One plus One adds it to the pixel. Culling is off, so triangles
  // of both windings count.
  RasterState s;
  s.stages[0].colorOp = StageOp::Disable;
  s.pixel.alphaBlendEnable = true;
  s.pixel.srcBlend = BlendFactor::One;
  s.pixel.destBlend = BlendFactor::One;
  s.pixel.cull = Cull::None;
  return s;
}

TEST_P(RasterizerTest, TrianglesSharingEdgesCoverEachPixelExactlyOnce) {
  // A grid of cells split into triangles; interior points jittered, some on
  // pixel centres and half-pixels, so edges pass exactly through centres.
  constexpr int kCells = 6;
  constexpr float kCell = 7.0f;
  std::mt19937 rng(3);
  float px[kCells + 1][kCells + 1], py[kCells + 1][kCells + 1];
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) {
      // The outer points stay put, so the union of all triangles is a fixed square and only the
      // shared inner edges move.
      const bool border = i == 0 || j == 0 || i == kCells || j == kCells;
      // Steps run from -1 to 2, so two neighbouring points shift against each other by at most 3
      // of the cell's 7 pixels. Twice a triangle's area is then at least 4 x 4 - 3 x 3 = 7: none
      // folds over, which would cover pixels twice.
      const float step[] = {0.0f, 0.5f, 1.0f, 0.25f, 1.37f, -0.5f, -1.0f, 2.0f};
      px[j][i] = 2 + i * kCell + (border ? 0 : step[rng() % 8]);
      py[j][i] = 2 + j * kCell + (border ? 0 : step[rng() % 8]);
    }
  std::vector<Vertex> list;
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      auto corner = [&](int di, int dj) { return MakeVertex(px[j + dj][i + di], py[j + dj][i + di], 0x00000001); };
      if ((i + j) % 2) {
        for (auto v : {corner(0, 0), corner(1, 0), corner(0, 1), corner(1, 0), corner(1, 1), corner(0, 1)}) list.push_back(v);
      } else {  // the other diagonal, and the other winding
        for (auto v : {corner(0, 0), corner(0, 1), corner(1, 1), corner(0, 0), corner(1, 1), corner(1, 0)}) list.push_back(v);
      }
    }
  TestSurface target(50, 50, PixelFormat::A8R8G8B8);
  target.FillAll(0);
  Rasterizer r;
  r.SetState(CountingState());
  r.SetTarget(target.View(), Whole(target));
  ASSERT_EQ(r.Draw(Primitive::TriangleList, list.data(), list.size()), DrawResult::Done);
  // The square runs from 2 to 2 + 6 x 7 = 44. Pixels on its left and top edges belong to it, those
  // on the right and bottom do not, so 2 to 43 are covered.
  const int lo = 2, hi = 2 + int(kCells * kCell);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) {
      const bool inside = x >= lo && x < hi && y >= lo && y < hi;
      // A 0 inside would be a gap along a shared edge, a 2 a pixel drawn by both neighbours.
      ASSERT_EQ(target.Get(x, y) & 0xFF, inside ? 1u : 0u) << x << "," << y;
    }
}

// The second triangle of a strip lists its corners in the opposite turn from the first, so culling
// has to flip its test for it. Otherwise one half of the quad would vanish; the expected count
// holds for the whole area.
TEST_P(RasterizerTest, MirroredQuadIsCulledAndUprightStripDrawsWhole) {
  struct Case {
    bool mirrored;
    Cull cull;
    int expectedCount;
  };
  for (const Case c : {Case{false, Cull::CounterClockwise, 1}, Case{true, Cull::CounterClockwise, 0},
                       Case{true, Cull::Clockwise, 1}, Case{false, Cull::Clockwise, 0}, Case{true, Cull::None, 1}}) {
    TestSurface target(16, 16, PixelFormat::A8R8G8B8);
    target.FillAll(0);
    Rasterizer r;
    RasterState s = CountingState();
    s.pixel.cull = c.cull;
    r.SetState(s);
    r.SetTarget(target.View(), Whole(target));
    // Pixels are sampled at whole coordinates: 2.5 to 13.5 takes in columns 3 to 13, and 3.25 to
    // 12.75 rows 4 to 12.
    Quad q = SpriteQuad(2.5f, 3.25f, 13.5f, 12.75f, 0, 0, 1, 1, 0x00000001);
    // Swapping left and right corners reverses the winding but leaves the covered area as it was.
    if (c.mirrored) q = Quad{{q.v[1], q.v[0], q.v[3], q.v[2]}};
    Draw(r, q);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool inside = x >= 3 && x < 14 && y >= 4 && y < 13;
        ASSERT_EQ(int(target.Get(x, y) & 0xFF), inside ? c.expectedCount : 0) << x << "," << y;
      }
  }
}

TEST_P(RasterizerTest, AddressModesRepeatMirrorOrClampPastTheEdge) {
  struct Case {
    TextureAddress mode;
    // Gives the texel, 0 to w - 1, expected for an unbounded texel index i.
    int (*texel)(int i, int w);
  };
  const Case cases[] = {
      {TextureAddress::Wrap, [](int i, int w) { return ((i % w) + w) % w; }},
      {TextureAddress::Mirror,
       [](int i, int w) {
         // One period is the texture followed by its reverse. With w = 8, index 8 gives 15 - 8 = 7
         // and index -1 becomes 15, which gives 0, so edge texels appear twice in a row.
         int m = ((i % (2 * w)) + 2 * w) % (2 * w);
         return m < w ? m : 2 * w - 1 - m;
       }},
      {TextureAddress::Clamp, [](int i, int w) { return std::clamp(i, 0, w - 1); }},
  };
  for (const Case& c : cases) {
    TestSurface tex = RandomTexture(8, 1, 5, true);
    TestSurface target(40, 1, PixelFormat::X8R8G8B8);
    Rasterizer r;
    RasterState s = SourceState(Block::Texture, tex.View());
    // Only U leaves the texture here; V stays within its single row.
    for (int stage = 0; stage < 3; ++stage) s.stages[stage].addressU = c.mode;
    r.SetState(s);
    r.SetTarget(target.View(), Whole(target));
    // Texels -12 .. 28 across the 40 pixels.
    Draw(r, SpriteQuad(0, 0, 40, 1, -12.0f / 8, 0, 28.0f / 8, 1, 0xFFFFFFFF));
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(target.Get(x, 0), tex.Get(c.texel(x - 12, 8), 0)) << int(c.mode) << " at " << x;
  }
}

TEST_P(RasterizerTest, BorderColourKeepsItsOwnAlphaWhateverTheTextureFormat) {
  const std::uint32_t border = 0x80FF8000, background = 0xFF204060;
  // X8R8G8B8 texels count as opaque, but that must not spread to the border colour: its alpha 0x80
  // has to blend for both formats.
  for (const PixelFormat format : {PixelFormat::A8R8G8B8, PixelFormat::X8R8G8B8}) {
    TestSurface tex(8, 1, format);
    for (int x = 0; x < 8; ++x) tex.Set(x, 0, 0xFF000000u | std::uint32_t(x * 0x101010));
    TestSurface target(40, 1, PixelFormat::X8R8G8B8);
    target.FillAll(background);
    Rasterizer r;
    RasterState s = SourceState(Block::Texture, tex.View());
    for (int stage = 0; stage < 3; ++stage) {
      s.stages[stage].addressU = TextureAddress::Border;
      s.stages[stage].borderColor = border;
    }
    r.SetState(s);
    r.SetTarget(target.View(), Whole(target));
    // Texels -12 .. 28 across the 40 pixels: the texture at 12 .. 19, the border around it.
    Draw(r, SpriteQuad(0, 0, 40, 1, -12.0f / 8, 0, 28.0f / 8, 1, 0xFFFFFFFF));
    const int a = Channel(border, 24);
    std::uint32_t blended = 0xFF000000u;
    // With a = 128 red is (255 x 128 + 32 x 127) / 255 = 143.9, so 144; green comes to 96 and blue
    // to 48. The comparison below is exact.
    for (const int shift : {0, 8, 16})
      blended |= std::uint32_t(Round((Channel(border, shift) * a + Channel(background, shift) * (255 - a)) / 255.0))
                 << shift;
    for (int x = 0; x < 40; ++x) {
      const bool onTexture = x >= 12 && x < 20;
      ASSERT_EQ(target.Get(x, 0), onTexture ? 0xFF000000u | std::uint32_t((x - 12) * 0x101010) : blended)
          << int(format) << " at " << x;
    }
  }
}

TEST_P(RasterizerTest, SixteenBitTargetStoresR5G6B5) {
  TestSurface tex(8, 8, PixelFormat::A8R8G8B8);
  std::mt19937 rng(9);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const std::uint16_t p = std::uint16_t(rng());
      const int r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
      // Widens each channel by repeating its top bits, so 31 becomes 255 and 16 becomes 132.
      // Narrowing gives the same value back, as 132 >> 3 is 16, and the test can ask for equality.
      const std::uint32_t argb = 0xFF000000u | std::uint32_t((r5 << 3) | (r5 >> 2)) << 16 |
                                 std::uint32_t((g6 << 2) | (g6 >> 4)) << 8 | std::uint32_t((b5 << 3) | (b5 >> 2));
      tex.Set(x, y, argb);
    }
  TestSurface target(8, 8, PixelFormat::R5G6B5);
  Rasterizer r;
  RasterState s = SourceState(Block::Texture, tex.View());
  r.SetState(s);
  r.SetTarget(target.View(), Whole(target));
  Draw(r, SpriteQuad(0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFFFF));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const std::uint32_t t = tex.Get(x, y);
      const std::uint32_t expected = (Channel(t, 16) >> 3) << 11 | (Channel(t, 8) >> 2) << 5 | (Channel(t, 0) >> 3);
      ASSERT_EQ(target.Get(x, y), expected);
    }
  EXPECT_TRUE(target.BorderIntact());
}

TEST_P(RasterizerTest, HostileCoordinatesDrawSafely) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float values[] = {nan, inf, -inf, 1e30f, -1e30f, 3e9f, -3e9f, 1e7f, -1e7f, 0.5f, 17.0f};
  TestSurface tex(5, 3, PixelFormat::A8R8G8B8);
  tex.FillAll(0xFF00FF00);
  TestSurface target(24, 20, PixelFormat::X8R8G8B8);
  Rasterizer r;
  RasterState s = SourceState(Block::Texture, tex.View());
  s.pixel.cull = Cull::None;
  r.SetState(s);
  r.SetTarget(target.View(), ClipRect{2, 3, 22, 18});
  std::mt19937 rng(1);
  for (int i = 0; i < 300; ++i) {
    Vertex v[4];
    for (auto& x : v) {
      // Position and texture coordinates share this list, so NaN or an infinity can turn up in any
      // of the four.
      auto pick = [&] { return values[rng() % std::size(values)]; };
      x = MakeVertex(pick(), pick(), std::uint32_t(rng()), std::uint32_t(rng()), pick(), pick());
    }
    ASSERT_EQ(r.Draw(Primitive::TriangleStrip, v, 4), DrawResult::Done);
  }
  EXPECT_TRUE(target.BorderIntact());

  // A huge triangle covering the viewport fills exactly the viewport.
  target.FillAll(0);
  // With stage 0 off the vertex colour is drawn as it is, and its alpha of 0xFF replaces the
  // background fully. The changed state has to be set again before it counts.
  s.stages[0].colorOp = StageOp::Disable;
  r.SetState(s);
  // At the viewport's height the sides are still about 5e29 pixels away on the left and right.
  // Such a triangle must be cut down to the viewport, not dropped for its far corners.
  const Vertex huge[3] = {MakeVertex(-1e30f, -1e30f, 0xFFABCDEF), MakeVertex(1e30f, -1e30f, 0xFFABCDEF),
                               MakeVertex(0, 1e30f, 0xFFABCDEF)};
  ASSERT_EQ(r.Draw(Primitive::TriangleList, huge, 3), DrawResult::Done);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 24; ++x) {
      const bool inViewport = x >= 2 && x < 22 && y >= 3 && y < 18;
      ASSERT_EQ(target.Get(x, y), inViewport ? 0xFFABCDEFu : 0u) << x << "," << y;
    }
  EXPECT_TRUE(target.BorderIntact());
}

TEST_P(RasterizerTest, CountsWithoutWholeTrianglesDrawNothingAndMissingVerticesAreRefused) {
  TestSurface target(8, 8, PixelFormat::X8R8G8B8);
  target.FillAll(0);
  Rasterizer r;
  r.SetState(CountingState());
  r.SetTarget(target.View(), Whole(target));
  const Vertex v[5] = {MakeVertex(0, 0, 1), MakeVertex(8, 0, 1), MakeVertex(0, 8, 1), MakeVertex(8, 8, 1),
                       MakeVertex(4, 4, 1)};
  // Two strip vertices or none at all are a valid, empty draw; a null pointer with a count of
  // three is answered with NoVertices.
  EXPECT_EQ(r.Draw(Primitive::TriangleStrip, v, 2), DrawResult::Done);
  EXPECT_EQ(r.Draw(Primitive::TriangleList, v, 0), DrawResult::Done);
  EXPECT_EQ(r.Draw(Primitive::TriangleList, nullptr, 3), DrawResult::NoVertices);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(target.Get(x, y), 0u);
  // Five list vertices make one triangle; the rest is ignored.
  EXPECT_EQ(r.Draw(Primitive::TriangleList, v, 5), DrawResult::Done);
  // The triangle (0,0), (8,0), (0,8) holds (1,1) but not (7,7), which only the ignored vertices
  // could have reached.
  EXPECT_EQ(target.Get(1, 1) & 0xFF, 1u);
  EXPECT_EQ(target.Get(7, 7) & 0xFF, 0u);
}

TEST_P(RasterizerTest, ClearFillsRectanglesInsideTheViewport) {
  TestSurface target(10, 10, PixelFormat::R5G6B5);
  target.FillAll(0);
  Rasterizer r;
  // Clear needs a target but no SetState.
  r.SetTarget(target.View(), ClipRect{1, 1, 9, 9});
  // The first rectangle begins outside the viewport and is cut to 1..2; the second runs past the
  // surface itself and is cut to 6..8.
  const ClipRect rects[] = {{0, 0, 3, 3}, {6, 6, 20, 20}};
  r.Clear(rects, 2, 0xFFFF0000);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      // Full red is stored as 31 << 11 = 0xF800, and the outermost ring of pixels stays 0 because
      // the viewport excludes it.
      const bool set = (x >= 1 && x < 3 && y >= 1 && y < 3) || (x >= 6 && x < 9 && y >= 6 && y < 9);
      ASSERT_EQ(target.Get(x, y), set ? 0xF800u : 0u);
    }
  EXPECT_TRUE(target.BorderIntact());
}

// The name function makes a failure say Reference or Fast instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Paths, RasterizerTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Reference" : "Fast"; });

}  // namespace
}  // namespace Orvane::System::Raster
