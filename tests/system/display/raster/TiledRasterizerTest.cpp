// The tiled rasterizer over many batches: long scenes handed to the threads
// while they are still being recorded must leave the bytes one rasterizer
// leaves drawing the same calls in order, whatever the threads and tiles.
#include "system/display/raster/TiledRasterizer.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "tests/system/display/raster/RasterTestSupport.h"

namespace Orvane::System::Raster {
namespace {

using namespace Testing;

// One call of a scene, made on any rasterizer with the same interface.
struct Call {
  enum class What { State, Target, Draw, Clear };
  explicit Call(What w) : what(w) {}
  What what;
  int target = 0;  // which of the two surfaces (Target)
  RasterState state;
  ClipRect viewport;
  Primitive type = Primitive::TriangleStrip;
  std::vector<Vertex> vertices;
  std::vector<ClipRect> rects;
  std::uint32_t color = 0;
};

// A long scene over two targets: small sprites, upright and turned, in
// strips, fans and long quad lists, quads over the whole target, with state
// and target changes, clears, draws outside the viewport, corners that are
// no numbers and a few beyond the guard band.
std::vector<Call> LongScene(const PixelView& texture, int width, int height, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> x(-8, float(width) + 8), y(-8, float(height) + 8), size(1, 8),
      angle(0, 6.2832f);
  const auto sprite = [&](std::vector<Vertex>& into, bool asList) {
    const float cx = x(rng), cy = y(rng), h = size(rng) / 2, a = rng() % 2 ? angle(rng) : 0.0f;
    const float c = std::cos(a), s = std::sin(a);
    const std::uint32_t tint = std::uint32_t(rng()) | 0x40000000u;
    Vertex corner[4];
    const float dx[4] = {-h, h, -h, h}, dy[4] = {-h, -h, h, h}, u[4] = {0, 1, 0, 1}, v[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
      corner[i] = MakeVertex(cx + dx[i] * c - dy[i] * s, cy + dx[i] * s + dy[i] * c, tint, rng() % 4 ? 0 : 0x202020, u[i], v[i]);
    if (asList)
      for (const int i : {0, 1, 2, 2, 1, 3}) into.push_back(corner[i]);
    else
      into.insert(into.end(), corner, corner + 4);
  };
  const Block blocks[] = {Block::Texture, Block::Monotone, Block::Default};
  std::vector<Call> scene;
  for (int part = 0; part < 8; ++part) {
    RasterState state = SourceState(blocks[rng() % 3], texture);
    if (rng() % 6 == 0) UseGdiSource(state);
    state.pixel.cull = Cull::None;
    Call setState(Call::What::State);
    setState.state = state;
    scene.push_back(setState);
    Call setTarget(Call::What::Target);
    setTarget.target = int(rng() % 2);
    setTarget.viewport = rng() % 2 ? ClipRect{0, 0, width, height} : ClipRect{5, 3, width - 9, height - 4};
    scene.push_back(setTarget);
    for (int n = 0; n < 1500; ++n) {
      Call draw(Call::What::Draw);
      switch (rng() % 50) {
        case 0: {
          // A long list, handed over in parts.
          draw.type = Primitive::TriangleList;
          for (int q = 0; q < 300; ++q) sprite(draw.vertices, true);
          break;
        }
        case 1:
          draw.type = Primitive::TriangleFan;
          sprite(draw.vertices, false);
          break;
        case 2:
          // Outside the viewport: no tile at all.
          draw.vertices = {MakeVertex(-40, -40, 0xFFFFFFFF), MakeVertex(-30, -40, 0xFFFFFFFF),
                           MakeVertex(-40, -30, 0xFFFFFFFF)};
          draw.type = Primitive::TriangleStrip;
          break;
        case 3: {
          // A corner that is no number, or infinite: the triangles without
          // it are drawn, and their tiles found from the other corners.
          sprite(draw.vertices, false);
          const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
          Vertex& corner = draw.vertices[rng() % 2 ? 0 : 3];
          (rng() % 2 ? corner.x : corner.y) = odd[rng() % 3];
          break;
        }
        default:
          sprite(draw.vertices, false);
          break;
      }
      scene.push_back(std::move(draw));
    }
    // A run of quads over the whole target: a copy of each in every tile's
    // bin, which fills a batch long before its count of commands does.
    for (int n = 0; n < (part % 4 == 1 ? 200 : 0); ++n) {
      Call cover(Call::What::Draw);
      const std::uint32_t tint = std::uint32_t(rng()) | 0x20000000u;
      cover.vertices = {MakeVertex(-4, -4, tint, 0, 0, 0), MakeVertex(float(width) + 4, -2, tint, 0, 1, 0),
                        MakeVertex(-2, float(height) + 4, tint, 0, 0, 1),
                        MakeVertex(float(width) + 2, float(height) + 2, tint, 0, 1, 1)};
      scene.push_back(std::move(cover));
    }
    // Beyond the guard band: drawn at once, after the tiles catch up.
    Call far(Call::What::Draw);
    far.vertices = {MakeVertex(-3e6f, 2, 0x80FF0000, 0, 0, 0), MakeVertex(float(width) / 2, 2, 0x80FF0000, 0, 1, 0),
                    MakeVertex(-3e6f, 9, 0x80FF0000, 0, 0, 1), MakeVertex(float(width) / 2, 9, 0x80FF0000, 0, 1, 1)};
    scene.push_back(far);
    Call clear(Call::What::Clear);
    clear.rects = {{2, 2, 9, 40}, {int(rng() % 100), 20, 140, 31}};
    clear.color = std::uint32_t(rng());
    scene.push_back(clear);
  }
  return scene;
}

template <class Raster>
void Play(Raster& raster, const std::vector<Call>& scene, TestSurface (&targets)[2]) {
  for (const Call& c : scene) switch (c.what) {
      case Call::What::State: raster.SetState(c.state); break;
      case Call::What::Target: raster.SetTarget(targets[c.target].View(), c.viewport); break;
      case Call::What::Draw:
        ASSERT_EQ(raster.Draw(c.type, c.vertices.data(), c.vertices.size()), DrawResult::Done);
        break;
      case Call::What::Clear: raster.Clear(c.rects.data(), c.rects.size(), c.color); break;
    }
}

TEST(TiledRasterizerTest, LongScenesMatchOneRasterizerAtEveryThreadCountAndTileSize) {
  constexpr int kWidth = 120, kHeight = 90;
  TestSurface texture(16, 16, PixelFormat::A8R8G8B8);
  std::mt19937 rng(5);
  for (int ty = 0; ty < 16; ++ty)
    for (int tx = 0; tx < 16; ++tx) texture.Set(tx, ty, std::uint32_t(rng()));
  const std::vector<Call> scene = LongScene(texture.View(), kWidth, kHeight, 11);

  TestSurface expected[2] = {{kWidth, kHeight, PixelFormat::X8R8G8B8}, {kWidth, kHeight, PixelFormat::X8R8G8B8}};
  Rasterizer one;
  Play(one, scene, expected);

  for (const auto& [threads, tileShift] : {std::pair{1, 3}, {2, 4}, {8, 3}, {8, 5}, {5, 0}}) {
    TestSurface drawn[2] = {{kWidth, kHeight, PixelFormat::X8R8G8B8}, {kWidth, kHeight, PixelFormat::X8R8G8B8}};
    TiledRasterizer tiled(threads, tileShift);
    Play(tiled, scene, drawn);
    tiled.Finish();
    EXPECT_FALSE(tiled.Pending());
    for (int t = 0; t < 2; ++t)
      EXPECT_EQ(drawn[t].Bytes(), expected[t].Bytes()) << "target " << t << ", " << threads << " threads, tiles of 2^"
                                                       << tileShift;
  }
}

TEST(TiledRasterizerTest, FinishedTargetsCanBeReadAndDrawnOnAcrossFrames) {
  // Frames of the same draws, each read back after Finish, as a game that
  // presents every frame: a frame must be whole when Finish returns, and
  // nothing of it may land after.
  constexpr int kWidth = 96, kHeight = 64;
  TestSurface texture(8, 8, PixelFormat::A8R8G8B8);
  texture.FillAll(0xC0408020);
  const RasterState state = SourceState(Block::Texture, texture.View());
  TestSurface target(kWidth, kHeight, PixelFormat::X8R8G8B8), expected(kWidth, kHeight, PixelFormat::X8R8G8B8);
  Rasterizer one;
  TiledRasterizer tiled(8, 3);
  one.SetState(state);
  tiled.SetState(state);
  one.SetTarget(expected.View(), Whole(expected));
  tiled.SetTarget(target.View(), Whole(target));
  std::mt19937 rng(3);
  for (int frame = 0; frame < 6; ++frame) {
    for (int n = 0; n < 6000; ++n) {
      const float x0 = float(rng() % kWidth), y0 = float(rng() % kHeight);
      const Quad q = SpriteQuad(x0, y0, x0 + 5, y0 + 5, 0, 0, 1, 1, std::uint32_t(rng()) | 0x20000000u);
      one.Draw(Primitive::TriangleStrip, q.v, 4);
      tiled.Draw(Primitive::TriangleStrip, q.v, 4);
    }
    tiled.Finish();
    ASSERT_EQ(target.Bytes(), expected.Bytes()) << "frame " << frame;
    // What the game does with the frame between two: changes the pixels.
    target.FillAll(0x102030u * std::uint32_t(frame));
    expected.FillAll(0x102030u * std::uint32_t(frame));
  }
}

}  // namespace
}  // namespace Orvane::System::Raster
