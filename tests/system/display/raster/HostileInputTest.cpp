// The fast rasterizer against the reference on input no game means to send:
// coordinates at and past the guard band, huge and tiny texture
// coordinates, NaN and infinities, on thin and odd-sized textures with
// every address mode and filter, into both target depths. Nothing may be
// written outside the viewport and both paths must agree byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "system/display/raster/Rasterizer.h"
#include "system/display/raster/SpanKernels.h"
#include "tests/system/display/raster/RasterTestSupport.h"

namespace Orvane::System::Raster {
namespace {

using namespace Testing;

// The sizes used below include a single texel, single rows and columns, and odd sides, so sampling
// soon runs over an edge.
struct TextureCase {
  int width, height;
  PixelFormat format;
};

// The address mode goes to both U and V, and the whole case to all three stages.
struct SamplingCase {
  TextureAddress address;
  TextureFilter magFilter;
  TextureFilter minFilter;
};

class HostileInputTest : public testing::Test {
 protected:
  // A failed ASSERT leaves the test body early, so the process-wide SIMD cap and reference switch
  // are put back here, where later tests cannot inherit them.
  void TearDown() override {
    UseSimd(kBestSimd);
    Rasterizer::ForceReference(false);
  }
};

// Each mix of SIMD level, texture, sampling and target format gets its own surfaces and forty
// random draws: 5 x 6 x 7 x 3 = 630 mixes. The surfaces are compared once, after the last draw, so
// blending also reads what earlier draws left.
TEST_F(HostileInputTest, ExtremeVerticesMatchTheReferenceAndStayInTheViewport) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float denormal = std::numeric_limits<float>::denorm_min();
  // The guard band ends at 2^20 pixels; the viewport is [2, 22) x [3, 18).
  const float positions[] = {nan,        inf,       -inf,       1e30f,    -1e30f, 1048576.0f, -1048576.0f,
                             1048577.0f, -1048577.0f, 1048575.9f, 3e9f,     -3e9f,  denormal,   -denormal,
                             0.0f,       0.5f,      5.0f,       11.25f,   17.0f,  23.999f,    -0.001f};
  const float texels[] = {nan,      inf,  -inf,  1e30f, -1e30f, 1e10f, -1e10f, 65536.0f, -65536.0f,
                          denormal, 0.0f, 0.25f, 1.0f,  -1.0f,  2.5f,  0.999f, 1e-7f};
  const TextureCase textures[] = {{1, 1, PixelFormat::A8R8G8B8}, {1, 7, PixelFormat::A8R8G8B8},
                                  {8, 1, PixelFormat::X8R8G8B8}, {5, 3, PixelFormat::A8R8G8B8},
                                  {16, 16, PixelFormat::A8R8G8B8}, {3, 4, PixelFormat::R5G6B5}};
  const SamplingCase samplings[] = {{TextureAddress::Wrap, TextureFilter::Point, TextureFilter::Point},
                                    {TextureAddress::Mirror, TextureFilter::Point, TextureFilter::Point},
                                    {TextureAddress::Clamp, TextureFilter::Point, TextureFilter::Point},
                                    {TextureAddress::Border, TextureFilter::Point, TextureFilter::Point},
                                    {TextureAddress::Wrap, TextureFilter::Linear, TextureFilter::Linear},
                                    {TextureAddress::Mirror, TextureFilter::Linear, TextureFilter::Linear},
                                    {TextureAddress::Border, TextureFilter::Linear, TextureFilter::Linear}};
  const PixelFormat targetFormats[] = {PixelFormat::X8R8G8B8, PixelFormat::A8R8G8B8, PixelFormat::R5G6B5};
  const Primitive types[] = {Primitive::TriangleList, Primitive::TriangleStrip, Primitive::TriangleFan};
  // The fixed seed repeats the run. Calls inside one argument list have no set order, though, so
  // another compiler may deal the same numbers to other fields.
  std::mt19937 rng(77);
  // UseSimd masks each level with what the CPU has, so on a lesser CPU the higher levels repeat a
  // lower one.
  for (const SimdLevel level : {SimdLevel::Portable, SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512,
                                  SimdLevel::Avx512Dl})
    for (const TextureCase& tc : textures)
      for (const SamplingCase& sc : samplings)
        for (const PixelFormat format : targetFormats) {
          // Declared before the targets because the state holds a view into its memory and tiled
          // draws stay queued until TiledSame: it must outlive them unchanged.
          TestSurface texture(tc.width, tc.height, tc.format);
          for (int y = 0; y < tc.height; ++y)
            for (int x = 0; x < tc.width; ++x) texture.Set(x, y, std::uint32_t(rng()));
          // The library's texture and monotone states, sometimes for a GDI texture.
          RasterState state = SourceState(rng() % 3 == 0 ? Block::Monotone : Block::Texture, texture.View());
          if (rng() % 4 == 0) UseGdiSource(state);
          // Random corners wind either way and left may exceed right; with culling on, many of
          // these draws would be skipped.
          state.pixel.cull = Cull::None;
          for (int st = 0; st < 3; ++st) {
            state.stages[st].addressU = state.stages[st].addressV = sc.address;
            state.stages[st].magFilter = sc.magFilter;
            state.stages[st].minFilter = sc.minFilter;
            state.stages[st].borderColor = 0x80FF8000;
          }
          // Set before the rasterizers are built, so the level holds whichever of their steps asks
          // for it.
          UseSimd(level);
          FastAndReference targets(24, 20, format);
          // The viewport leaves two columns on each side, three rows above and two below; a write
          // there by one path alone shows in Same.
          targets.Prepare(state, ClipRect{2, 3, 22, 18});
          for (int draw = 0; draw < 40; ++draw) {
            Vertex v[6];
            const float left = positions[rng() % std::size(positions)], top = positions[rng() % std::size(positions)];
            const float right = positions[rng() % std::size(positions)], bottom = positions[rng() % std::size(positions)];
            const float uL = texels[rng() % std::size(texels)], vT = texels[rng() % std::size(texels)];
            const float uR = texels[rng() % std::size(texels)], vB = texels[rng() % std::size(texels)];
            // Upright sprites half the time, so the rectangle and quad paths see the same input.
            const Quad q = SpriteQuad(left, top, right, bottom, uL, vT, uR, vB, 0xFFFFFFFF, std::uint32_t(rng()) & 0x3F3F3F);
            if (rng() % 2) {
              // As a list these six give the whole rectangle, both halves wound alike. A strip
              // over them also gets the empty triangle 1, 2, 1.
              const Vertex list[6] = {q.v[0], q.v[1], q.v[2], q.v[1], q.v[3], q.v[2]};
              std::copy(std::begin(list), std::end(list), v);
            } else {
              for (auto& x : v)
                x = MakeVertex(positions[rng() % std::size(positions)], positions[rng() % std::size(positions)],
                           std::uint32_t(rng()), std::uint32_t(rng()), texels[rng() % std::size(texels)],
                           texels[rng() % std::size(texels)]);
            }
            const Primitive type = types[rng() % std::size(types)];
            // Reads as (strip and odd) ? 4 : 6. Four strip vertices make two triangles and six
            // make four.
            const std::size_t count = type == Primitive::TriangleStrip && rng() % 2 ? 4 : 6;
            const auto [a, b] = targets.Draw(type, v, count);
            // NaN and infinite corners are not an error: Done is demanded even when nothing can be
            // drawn.
            ASSERT_EQ(a, DrawResult::Done);
            ASSERT_EQ(b, DrawResult::Done);
          }
          EXPECT_TRUE(targets.Fast().BorderIntact());
          EXPECT_TRUE(targets.Reference().BorderIntact());
          ASSERT_TRUE(targets.Same())
              << "simd " << int(level) << " texture " << tc.width << "x" << tc.height << " address " << int(sc.address)
              << " filter " << int(sc.magFilter) << " target " << int(format);
          // TiledSame finishes the queued draws, so it has to follow the last Draw.
          ASSERT_TRUE(targets.TiledSame()) << "in tiles: texture " << tc.width << "x" << tc.height << " address "
                                           << int(sc.address) << " target " << int(format);
        }
}

}  // namespace
}  // namespace Orvane::System::Raster
