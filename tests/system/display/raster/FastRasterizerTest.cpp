// The fast rasterizer against the reference on random scenes: random
// targets, textures, settings and primitives must give the same bytes, on
// every vector level the CPU offers; drawn in tiles on several threads, the
// same bytes again.
#include "system/display/raster/FastRasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "system/display/raster/PixelMath.h"
#include "system/display/raster/Rasterizer.h"
#include "system/display/raster/SpanKernels.h"
#include "tests/system/display/raster/RasterTestSupport.h"

namespace Orvane::System::Raster {
namespace {

using namespace Testing;

class SceneMaker {
 public:
  explicit SceneMaker(std::uint32_t seed) : rng_(seed) {}

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  float Float(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  bool Chance(int percent) { return Int(0, 99) < percent; }
  std::uint32_t Bits() { return std::uint32_t(rng_()); }
  template <class T, std::size_t N>
  T Pick(const T (&values)[N]) { return values[Int(0, int(N) - 1)]; }

  // Colours with the values that matter most: 0, 255 and in between.
  std::uint32_t Colour() {
    std::uint32_t c = 0;
    for (int ch = 0; ch < 4; ++ch) {
      const int kind = Int(0, 3);
      const std::uint32_t v = kind == 0 ? 0 : kind == 1 ? 255 : std::uint32_t(Int(0, 255));
      c |= v << (8 * ch);
    }
    return c;
  }

  RasterState State(const PixelView& texture, const PixelView& other) {
    RasterState s = FixedState();
    ApplyBlock(s, Pick({Block::Default, Block::Texture, Block::Texture, Block::Monotone}));
    BindSource(s, texture);
    if (Chance(25)) UseGdiSource(s);
    // Half the scenes draw with the library's own settings, unchanged.
    if (Chance(50)) return s;
    if (Chance(30)) s.pixel.specularEnable = false;
    if (Chance(20)) s.pixel.alphaBlendEnable = false;
    if (Chance(25)) {
      const BlendFactor blends[] = {BlendFactor::Zero,         BlendFactor::One,          BlendFactor::SrcColor,
                                    BlendFactor::InvSrcColor,  BlendFactor::SrcAlpha,     BlendFactor::InvSrcAlpha,
                                    BlendFactor::DestAlpha,    BlendFactor::InvDestAlpha, BlendFactor::DestColor,
                                    BlendFactor::InvDestColor, BlendFactor::SrcAlphaSat};
      s.pixel.srcBlend = Chance(10) ? Pick({BlendFactor::BothSrcAlpha, BlendFactor::BothInvSrcAlpha}) : Pick(blends);
      s.pixel.destBlend = Pick(blends);
    }
    if (Chance(20)) {
      s.pixel.alphaTestEnable = true;
      s.pixel.alphaFunc = Compare(Int(int(Compare::Never), int(Compare::Always)));
      s.pixel.alphaRef = std::uint8_t(Int(0, 255));
    }
    if (Chance(25)) s.pixel.shading = Shading::Flat;
    s.pixel.cull = Pick({Cull::None, Cull::CounterClockwise, Cull::Clockwise});
    if (Chance(20)) s.pixel.textureFactor = Colour();
    for (int st = 0; st < 3; ++st) {
      if (Chance(15))
        s.stages[st].addressU = TextureAddress(Int(int(TextureAddress::Wrap), int(TextureAddress::Border)));
      if (Chance(15))
        s.stages[st].addressV = TextureAddress(Int(int(TextureAddress::Wrap), int(TextureAddress::Border)));
      if (Chance(10)) s.stages[st].magFilter = TextureFilter::Linear;
      if (Chance(10)) s.stages[st].minFilter = TextureFilter::Linear;
      s.stages[st].borderColor = Colour();
    }
    if (Chance(10)) s.stages[1].texture = other;
    if (Chance(25)) {
      // A random cascade over the operations the rasterizer implements.
      const int stages = Int(1, 4);
      for (int st = 0; st < stages; ++st) {
        StageSettings& x = s.stages[st];
        x.colorOp = StageOp(Int(int(StageOp::SelectArg1), int(StageOp::DotProduct3)));
        if (x.colorOp >= StageOp::Premodulate && x.colorOp <= StageOp::Premodulate) x.colorOp = StageOp::Modulate;
        if (x.colorOp == StageOp::BumpEnvMap || x.colorOp == StageOp::BumpEnvMapLuminance) x.colorOp = StageOp::Add;
        x.alphaOp = StageOp(Int(int(StageOp::Disable), int(StageOp::BlendCurrentAlpha)));
        auto arg = [&] {
          return StageArg{ArgSource(Int(int(ArgSource::Diffuse), int(ArgSource::Specular))), Chance(20), Chance(20)};
        };
        x.colorArg1 = arg(), x.colorArg2 = arg(), x.alphaArg1 = arg(), x.alphaArg2 = arg();
        if (Chance(30)) x.texture = PixelView{};
      }
      s.stages[stages].colorOp = StageOp::Disable;
    }
    return s;
  }

  float Coordinate(int size) { return Chance(50) ? float(Int(-4, size + 4)) : Float(-6.0f, float(size) + 6.0f); }

  Vertex RandomVertex(int w, int h, bool gouraud, std::uint32_t colour, std::uint32_t light) {
    const float x = Coordinate(w);
    const float y = Coordinate(h);
    const std::uint32_t c = gouraud ? Colour() : colour;
    const std::uint32_t l = gouraud ? Colour() : light;
    const float u = Float(-1.5f, 2.5f);
    const float v = Float(-1.5f, 2.5f);
    return MakeVertex(x, y, c, l, u, v);
  }

  // One primitive: an upright, mirrored or rotated sprite strip, a batch of
  // list quads, a fan or loose triangles.
  std::vector<Vertex> RandomPrimitive(Primitive& type, int w, int h, int texW, int texH) {
    std::vector<Vertex> v;
    const bool gouraud = Chance(25);
    const std::uint32_t colour = Colour(), light = Chance(50) ? 0 : Colour();
    switch (Int(0, 4)) {
      case 0:
      case 1: {  // a sprite, often unrotated at integer corners with whole texels
        float x0 = Coordinate(w), y0 = Coordinate(h), x1 = Coordinate(w), y1 = Coordinate(h);
        float uL = float(Int(-texW, texW)) / float(texW), uR = float(Int(-texW, 2 * texW)) / float(texW);
        float vT = float(Int(-texH, texH)) / float(texH), vB = float(Int(-texH, 2 * texH)) / float(texH);
        if (Chance(30)) uL = Float(-1, 2), uR = Float(-1, 2), vT = Float(-1, 2), vB = Float(-1, 2);
        if (Chance(40)) {
          const int sw = Int(1, texW), sh = Int(1, texH), sx = Int(0, texW - sw), sy = Int(0, texH - sh);
          x0 = float(Int(-3, w)), y0 = float(Int(-3, h)), x1 = x0 + float(sw), y1 = y0 + float(sh);
          uL = float(sx) / float(texW), uR = float(sx + sw) / float(texW), vT = float(sy) / float(texH),
          vB = float(sy + sh) / float(texH);
        }
        Quad q = SpriteQuad(x0, y0, x1, y1, uL, vT, uR, vB, colour, light);
        if (gouraud)
          for (auto& c : q.v) c.diffuse = Colour();
        if (Chance(30)) {  // rotated about its centre
          const float a = Float(0, 6.3f);
          Turn(q, (x0 + x1) / 2, (y0 + y1) / 2, a);
        }
        if (Chance(40)) {
          type = Primitive::TriangleList;
          v = {q.v[0], q.v[1], q.v[2], q.v[1], q.v[3], q.v[2]};
        } else {
          type = Primitive::TriangleStrip;
          v.assign(q.v, q.v + 4);
        }
        break;
      }
      case 2:
        type = Primitive::TriangleFan;
        for (int i = Int(3, 7); i > 0; --i) v.push_back(RandomVertex(w, h, gouraud, colour, light));
        break;
      default:
        type = Chance(50) ? Primitive::TriangleList : Primitive::TriangleStrip;
        for (int i = Int(3, 9); i > 0; --i) v.push_back(RandomVertex(w, h, gouraud, colour, light));
        break;
    }
    return v;
  }

 private:
  std::mt19937 rng_;
};

TestSurface MakeTexture(SceneMaker& m) {
  const PixelFormat formats[] = {PixelFormat::A8R8G8B8, PixelFormat::A8R8G8B8, PixelFormat::X8R8G8B8,
                                 PixelFormat::R5G6B5};
  TestSurface t(m.Int(1, 40), m.Int(1, 24), m.Pick(formats));
  // Sprites have clear and solid runs, which the vector routines take short cuts through.
  const bool opaque = m.Chance(30), clearLeft = m.Chance(40);
  for (int y = 0; y < t.Height(); ++y)
    for (int x = 0; x < t.Width(); ++x) {
      std::uint32_t c = m.Colour() | (opaque ? 0xFF000000u : 0u);
      if (clearLeft && x < t.Width() / 2) c &= 0x00FFFFFFu;
      t.Set(x, y, c);
    }
  return t;
}

// Noise in every pixel of the targets, opaque.
void FillWithNoise(FastAndReference& targets, SceneMaker& m, int width, int height) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) targets.Set(x, y, 0xFF000000u | m.Bits());
}

// A 16x16 A8R8G8B8 texture of the maker's colours, `opaque` percent of
// them made opaque.
TestSurface SmallTexture(SceneMaker& m, int opaque) {
  TestSurface texture(16, 16, PixelFormat::A8R8G8B8);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) texture.Set(x, y, m.Chance(opaque) ? m.Colour() | 0xFF000000u : m.Colour());
  return texture;
}

class FastRasterizerTest : public testing::TestWithParam<SimdLevel> {
 protected:
  void SetUp() override {
    UseSimd(GetParam());
    if (ActiveSimd() != GetParam()) GTEST_SKIP() << "this CPU has no " << SimdName(GetParam());
  }
  void TearDown() override {
    UseSimd(kBestSimd);
    Rasterizer::ForceReference(false);
  }
};

TEST_P(FastRasterizerTest, RandomScenesMatchTheReferencePixelForPixel) {
  for (std::uint32_t scene = 0; scene < 400; ++scene) {
    SceneMaker m(1000 + scene);
    const PixelFormat formats[] = {PixelFormat::X8R8G8B8, PixelFormat::A8R8G8B8, PixelFormat::R5G6B5};
    const PixelFormat format = m.Pick(formats);
    const int w = m.Int(1, 40), h = m.Int(1, 40);
    FastAndReference targets(w, h, format);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) targets.Set(x, y, m.Colour());
    TestSurface texture = MakeTexture(m), other = MakeTexture(m);
    const RasterState state = m.State(texture.View(), other.View());
    targets.Prepare(state, ClipRect{m.Int(0, w / 2), m.Int(0, h / 2), m.Int(w / 2, w), m.Int(h / 2, h)});
    for (int p = m.Int(1, 6); p > 0; --p) {
      Primitive type;
      const auto v = m.RandomPrimitive(type, w, h, texture.Width(), texture.Height());
      const auto [a, b] = targets.Draw(type, v.data(), v.size());
      ASSERT_EQ(a, b);
    }
    if (!targets.Same()) {
      TestSurface &fast = targets.Fast(), &reference = targets.Reference();
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (fast.Get(x, y) != reference.Get(x, y))
            ADD_FAILURE() << "scene " << scene << " at " << x << "," << y << std::hex << " fast " << fast.Get(x, y)
                          << " reference " << reference.Get(x, y);
      FAIL() << "scene " << scene << " differs";
    }
    ASSERT_TRUE(targets.TiledSame()) << "scene " << scene << " differs when drawn in tiles";
  }
}

// Many small sprites a scene, upright and rotated, as a game draws them
// with every state the library sets (plain, tinted, lit, faded, monotone,
// GDI texture; colour-keyed texels; 32- and 16-bit targets): the rectangle
// path, the quad walk with its joined rows, wrapping by mask (power-of-two
// textures) and the texture-bounds checks.
TEST_P(FastRasterizerTest, SpriteScenesMatchTheReferencePixelForPixel) {
  const PixelFormat textureFormats[] = {PixelFormat::A8R8G8B8, PixelFormat::X8R8G8B8};
  const PixelFormat targetFormats[] = {PixelFormat::X8R8G8B8, PixelFormat::A8R8G8B8, PixelFormat::R5G6B5};
  const TextureAddress modes[] = {TextureAddress::Wrap, TextureAddress::Wrap, TextureAddress::Clamp,
                                  TextureAddress::Mirror};
  for (std::uint32_t scene = 0; scene < 90; ++scene) {
    SceneMaker m(5000 + scene);
    const PixelFormat format = m.Pick(targetFormats);
    const int w = m.Int(8, 96), h = m.Int(8, 96);
    FastAndReference targets(w, h, format);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) targets.Set(x, y, m.Colour());
    const bool powerOfTwo = m.Chance(60);
    const int texW = powerOfTwo ? 1 << m.Int(0, 6) : m.Int(1, 40), texH = powerOfTwo ? 1 << m.Int(0, 6) : m.Int(1, 40);
    TestSurface texture(texW, texH, m.Pick(textureFormats));
    // Scattered alphas, or runs of clear, opaque and partly clear texels (a
    // keyed sprite's), which the routines take short cuts through.
    const bool runs = m.Chance(50);
    for (int y = 0; y < texH; ++y)
      for (int x = 0; x < texW; ++x) {
        const std::uint32_t colour = m.Colour(), alphas[3] = {0, 0xFF000000u, colour & 0xFF000000u};
        texture.Set(x, y, runs ? (colour & 0x00FFFFFFu) | alphas[(x / 8 + y) % 3]
                               : m.Chance(30) ? m.Bits() & 0x00FFFFFFu : colour);
      }
    RasterState state = FixedState();
    ApplyBlock(state, m.Chance(30) ? Block::Monotone : Block::Texture);
    BindSource(state, texture.View());
    if (m.Chance(25)) UseGdiSource(state);
    if (m.Chance(15)) {  // the inverse blend without the GDI source's alpha
      state.pixel.srcBlend = BlendFactor::InvSrcAlpha;
      state.pixel.destBlend = BlendFactor::SrcAlpha;
    }
    if (m.Chance(20)) state.pixel.textureFactor = m.Colour();
    if (m.Chance(30)) state.pixel.specularEnable = false;
    if (m.Chance(15)) state.pixel.alphaBlendEnable = false;
    if (m.Chance(30)) state.pixel.cull = m.Pick({Cull::None, Cull::Clockwise});
    const TextureAddress mode = m.Pick(modes);
    for (int st = 0; st < 3; ++st) state.stages[st].addressU = state.stages[st].addressV = mode;
    targets.Prepare(state, m.Chance(70) ? Whole(targets.Fast())
                                        : ClipRect{m.Int(0, w / 3), m.Int(0, h / 3), m.Int(w / 2, w), m.Int(h / 2, h)});
    for (int sprite = m.Int(20, 80); sprite > 0; --sprite) {
      const float size = float(m.Chance(50) ? m.Int(1, 24) : m.Int(8, 40));
      const float cx = m.Float(-8.0f, float(w) + 8.0f), cy = m.Float(-8.0f, float(h) + 8.0f);
      const float x0 = m.Chance(60) ? std::floor(cx) : cx, y0 = m.Chance(60) ? std::floor(cy) : cy;
      // Whole texture, a part of it, or repeats past its edges.
      const float uL = m.Chance(60) ? 0.0f : float(m.Int(-texW, texW)) / float(texW);
      const float vT = m.Chance(60) ? 0.0f : float(m.Int(-texH, texH)) / float(texH);
      const float uR = m.Chance(60) ? 1.0f : m.Float(-1.0f, 2.5f), vB = m.Chance(60) ? 1.0f : m.Float(-1.0f, 2.5f);
      Quad q = SpriteQuad(x0, y0, x0 + size, y0 + (m.Chance(70) ? size : float(m.Int(1, 30))), uL, vT, uR, vB,
                          m.Colour(), m.Chance(50) ? 0 : m.Colour());
      if (m.Chance(50)) {
        const float a = m.Float(0, 6.3f);
        Turn(q, x0 + size / 2, y0 + size / 2, a);
      }
      if (m.Chance(25)) {
        // A quad whose halves map the texture differently.
        q.v[3].u += m.Float(-1.0f, 1.0f);
        q.v[3].v += m.Float(-1.0f, 1.0f);
      }
      std::vector<Vertex> v(q.v, q.v + 4);
      Primitive type = Primitive::TriangleStrip;
      if (m.Chance(40)) {
        type = Primitive::TriangleList;
        v = {q.v[0], q.v[1], q.v[2], q.v[1], q.v[3], q.v[2]};
      }
      const auto [a, b] = targets.Draw(type, v.data(), v.size());
      ASSERT_EQ(a, b);
    }
    EXPECT_TRUE(targets.Fast().BorderIntact());
    ASSERT_TRUE(targets.Same()) << "scene " << scene << " differs";
    ASSERT_TRUE(targets.TiledSame()) << "scene " << scene << " differs when drawn in tiles";
  }
}

// The monotone mode with texture factors whose channels weigh from -255 to
// 255 (past a signed byte and within one) and whose alpha mixes nothing, half
// or all of the vertex alpha; under white, faded, clear and tinted masks, with
// and without light, blended over the target or under it (which shows the
// grey under a clear mask), onto every target: upright sprites of every width
// up to two vector blocks over texels of every value, with holes and partial
// alphas.
TEST_P(FastRasterizerTest, MonotoneSpritesMatchTheReferenceForEveryFactor) {
  const std::uint32_t factors[] = {0x80AAAAAAu, 0x80FF0080u, 0xFF000000u, 0x00FFFFFFu, 0x40C0403Fu,
                                   0xC0BF4080u, 0xFFFF00FFu, 0x01808080u, 0xFE3FC0FFu};
  const std::uint32_t masks[] = {0xFFFFFFFFu, 0x80FFFFFFu, 0x00FFFFFFu, 0xFFC08040u};
  std::mt19937 rng(99);
  TestSurface texture(40, 24, PixelFormat::A8R8G8B8);
  for (int y = 0; y < texture.Height(); ++y)
    for (int x = 0; x < texture.Width(); ++x) {
      const std::uint32_t alphas[4] = {0, 0xFF000000u, 0xFF000000u, std::uint32_t(rng()) & 0xFF000000u};
      texture.Set(x, y, (std::uint32_t(rng()) & 0x00FFFFFFu) | alphas[(x / 5 + y) % 4]);
    }
  for (const std::uint32_t factor : factors)
    for (const PixelFormat format : {PixelFormat::X8R8G8B8, PixelFormat::A8R8G8B8, PixelFormat::R5G6B5})
      for (const std::uint32_t mask : masks)
        for (const std::uint32_t light : {0u, 0x00305080u})
          for (const bool inverse : {false, true}) {
            RasterState state = SourceState(Block::Monotone, texture.View());
            state.pixel.textureFactor = factor;
            if (inverse) {
              state.pixel.srcBlend = BlendFactor::InvSrcAlpha;
              state.pixel.destBlend = BlendFactor::SrcAlpha;
            }
            FastAndReference targets(48, 40, format);
            for (int y = 0; y < 40; ++y)
              for (int x = 0; x < 48; ++x) targets.Set(x, y, std::uint32_t(rng()));
            targets.Prepare(state, ClipRect{0, 0, 48, 40});
            for (int width = 1; width <= 33; width += 4) {
              const float x0 = float(width % 7), y0 = float(width);
              const Quad q = SpriteQuad(x0, y0, x0 + float(width), y0 + 6.0f, 0.0f, 0.0f, float(width) / 40.0f,
                                        6.0f / 24.0f, mask, light);
              const auto [a, b] = targets.Draw(Primitive::TriangleStrip, q.v, 4);
              ASSERT_EQ(a, b);
            }
            ASSERT_TRUE(targets.Same()) << std::hex << "factor " << factor << ", mask " << mask << ", light "
                                        << light << (inverse ? ", inverse blend" : "") << ", target format "
                                        << std::dec << int(format);
          }
}

// Opaque texels faded by every mask alpha onto an R5G6B5 target, blended
// over it and under it, against each channel worked out from the pixel
// arithmetic's definitions; tinted and lit (which change the colours before
// the blend, not the blend) at every fifteenth alpha. Each column holds one value
// of each texel channel, each row one value of each target field (blue and
// red every 5-bit value, green every 6-bit one), so every alpha meets every
// texel value with every target value in every channel. The sprite is a
// few pixels wider than whole vector blocks, for a partial one at the end.
TEST_P(FastRasterizerTest, FadedSpritesOnto16BitTargetsMatchTheArithmeticForEveryAlpha) {
  constexpr int kWidth = 263, kHeight = 64;
  auto texel = [](int x) { return Color4{{x, 255 - x, (x * 7) & 0xFF, 255}}; };
  auto field = [](int y) { return std::uint16_t((y >> 1) << 11 | y << 5 | (y & 31)); };
  TestSurface texture(kWidth, kHeight, PixelFormat::A8R8G8B8);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) texture.Set(x, y, Pack(texel(x % 256)));
  struct Look {
    const char* name;
    std::uint32_t colour, light;
    int alphaStep;
  };
  const Look looks[] = {{"whole", 0xFFFFFF, 0, 1}, {"tinted", 0xC08040, 0, 15}, {"lit", 0xFFFFFF, 0x00305080u, 15}};
  for (const Look& look : looks)
    for (const bool inverse : {false, true}) {
      RasterState state = SourceState(Block::Texture, texture.View());
      if (inverse) {
        state.pixel.srcBlend = BlendFactor::InvSrcAlpha;
        state.pixel.destBlend = BlendFactor::SrcAlpha;
      }
      TestSurface target(kWidth, kHeight, PixelFormat::R5G6B5);
      Rasterizer fast;
      fast.SetState(state);
      fast.SetTarget(target.View(), Whole(target));
      const Color4 mask = Unpack(look.colour), light = Unpack(look.light);
      for (int alpha = 0; alpha < 256; alpha += look.alphaStep) {
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x) target.Set(x, y, field(y));
        const Quad q = SpriteQuad(0, 0, float(kWidth), float(kHeight), 0, 0, 1, 1,
                                  std::uint32_t(alpha) << 24 | look.colour, look.light);
        ASSERT_EQ(fast.Draw(Primitive::TriangleStrip, q.v, 4), DrawResult::Done);
        const int f = inverse ? 255 - alpha : alpha;
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x) {
            const Color4 s = texel(x % 256), d = UnpackR5G6B5(field(y));
            Color4 expected;
            for (const int ch : {kBlue, kGreen, kRed})
              expected[ch] = Div255(Saturate(Mul255(s[ch], mask[ch]) + light[ch]) * f + d[ch] * (255 - f));
            const std::uint32_t want = PackR5G6B5(expected);
            if (target.Get(x, y) != want)
              FAIL() << look.name << (inverse ? ", under" : ", over") << ", alpha " << alpha << " at " << x << ","
                     << y << std::hex << ": " << target.Get(x, y) << " instead of " << want;
          }
      }
    }
}

// Quads whose corners sit where the outline of a quad and its two
// triangles could disagree: on pixel centres and halfway between them (the
// ends of the diagonal among them), turned by right angles and by 45
// degrees (a level or upright diagonal), a 1/256 pixel off, and shapes that
// are no convex quad (darts, three corners in a line, a bow tie). Each is
// drawn as a strip and as a list, with the sprite states, tinted in one
// colour (the halves joined) or in two, nudged at a corner beside the
// diagonal or at an end of it.
TEST_P(FastRasterizerTest, QuadCornersOnAndNearPixelCentresMatchTheReference) {
  struct Shape {
    const char* name;
    float x[4], y[4];  // top-left, top-right, bottom-left, bottom-right of the texture
  };
  const Shape shapes[] = {
      {"upright square", {4, 20, 4, 20}, {3, 3, 19, 19}},
      {"square on half pixels", {4.5f, 20.5f, 4.5f, 20.5f}, {3.5f, 3.5f, 19.5f, 19.5f}},
      {"quarter turn", {20, 20, 4, 4}, {3, 19, 3, 19}},
      {"half turn", {20, 4, 20, 4}, {19, 19, 3, 3}},
      {"diamond, level diagonal", {12, 22, 2, 12}, {2, 12, 12, 22}},
      {"diamond, upright diagonal", {2, 12, 12, 22}, {12, 2, 22, 12}},
      {"diamond on half pixels", {12.5f, 22.5f, 2.5f, 12.5f}, {2.5f, 12.5f, 12.5f, 22.5f}},
      {"turned 30 degrees", {6, 19.856f, -2, 11.856f}, {3, 11, 16.856f, 24.856f}},
      {"thin sliver", {3, 25, 4, 26}, {4, 6, 5, 7}},
      {"one pixel", {7.5f, 8.5f, 7.5f, 8.5f}, {7.5f, 7.5f, 8.5f, 8.5f}},
      {"dart", {3, 22, 9, 10}, {3, 5, 22, 8}},
      {"arrowhead, dented at the diagonal", {3, 12, 12, 24}, {12, 15, 24, 12}},
      {"three corners in a line", {3, 13, 3, 23}, {3, 3, 13, 23}},
      {"bow tie", {3, 22, 22, 3}, {3, 3, 22, 22}},
  };
  const float nudges[] = {0.0f, 1.0f / 256, -1.0f / 256, 0.5f, 0.25f};
  const Cull culls[] = {Cull::None, Cull::Clockwise};
  for (const bool powerOfTwo : {true, false})
    for (const TextureAddress mode : {TextureAddress::Wrap, TextureAddress::Clamp}) {
      const int texSize = powerOfTwo ? 16 : 13;
      TestSurface texture(texSize, texSize, PixelFormat::A8R8G8B8);
      SceneMaker m(77 + texSize + int(mode));
      for (int y = 0; y < texSize; ++y)
        for (int x = 0; x < texSize; ++x) texture.Set(x, y, m.Colour());
      RasterState state = SourceState(Block::Texture, texture.View());
      for (int st = 0; st < 3; ++st) state.stages[st].addressU = state.stages[st].addressV = mode;
      for (const Shape& shape : shapes)
        for (const Cull cull : culls) {
          // Each variant in a cell of its own, whole pixels apart.
          constexpr int kCell = 28;
          state.pixel.cull = cull;
          FastAndReference targets(8 * kCell, int(std::size(nudges)) * kCell, PixelFormat::X8R8G8B8);
          for (int y = 0; y < int(std::size(nudges)) * kCell; ++y)
            for (int x = 0; x < 8 * kCell; ++x) targets.Set(x, y, 0xFF000000u | m.Bits());
          targets.Prepare(state, Whole(targets.Fast()));
          for (int row = 0; row < int(std::size(nudges)); ++row)
            for (int column = 0; column < 8; ++column) {
              const bool list = column & 1, twoColours = column & 2, nudgeEnd = column & 4;
              Quad q = SpriteQuad(0, 0, 1, 1, 0, 0, 1, 1, 0xC0FFD0A0u);
              for (int i = 0; i < 4; ++i) {
                // Off by the nudge: a corner beside the diagonal, or an end of it.
                q.v[i].x = float(column * kCell) + shape.x[i] + (i == (nudgeEnd ? 1 : 0) ? nudges[row] : 0.0f);
                q.v[i].y = float(row * kCell) + shape.y[i] + (i == (nudgeEnd ? 2 : 3) ? nudges[row] : 0.0f);
              }
              if (twoColours) q.v[3].diffuse = 0x80FF4020u;
              std::vector<Vertex> v(q.v, q.v + 4);
              Primitive type = Primitive::TriangleStrip;
              if (list) {
                type = Primitive::TriangleList;
                v = {q.v[0], q.v[1], q.v[2], q.v[1], q.v[3], q.v[2]};
              }
              const auto [a, b] = targets.Draw(type, v.data(), v.size());
              ASSERT_EQ(a, b);
            }
          const std::string what = std::string(shape.name) + (powerOfTwo ? ", 16x16" : ", 13x13") +
                                   (mode == TextureAddress::Wrap ? " wrapped" : " clamped") +
                                   (cull == Cull::None ? "" : ", culled clockwise");
          EXPECT_TRUE(targets.Same()) << what;
          EXPECT_TRUE(targets.TiledSame()) << what << ", in tiles";
        }
    }
}

// Tall turned quads, whose outlines are walked in several batches of rows:
// heights about the batch (64 rows) and its multiples, at angles that put
// the corners' rows anywhere in a batch, textured (wrapping and clamped, so
// that rows may leave the texture) and in one colour, with the halves
// tinted alike and differently.
TEST_P(FastRasterizerTest, TallTurnedQuadsMatchTheReference) {
  const float heights[] = {45, 63, 64, 65, 90, 128, 129, 150};
  const float angles[] = {0.1f, 0.7f, 1.3f, 2.0f, 3.5f, 5.9f};
  for (const Block block : {Block::Texture, Block::Default})
    for (const TextureAddress mode : {TextureAddress::Wrap, TextureAddress::Clamp}) {
      TestSurface texture(32, 32, PixelFormat::A8R8G8B8);
      SceneMaker m(91 + int(mode) + 7 * int(block));
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) texture.Set(x, y, m.Colour());
      RasterState state = block == Block::Default ? FixedState() : SourceState(block, texture.View());
      if (block == Block::Default) ApplyBlock(state, Block::Default);
      for (int st = 0; st < 3; ++st) state.stages[st].addressU = state.stages[st].addressV = mode;
      FastAndReference targets(260, 260, PixelFormat::X8R8G8B8);
      for (int y = 0; y < 260; ++y)
        for (int x = 0; x < 260; ++x) targets.Set(x, y, 0xFF000000u | m.Bits());
      targets.Prepare(state, Whole(targets.Fast()));
      for (const float height : heights)
        for (const float angle : angles)
          for (const bool twoColours : {false, true}) {
            const float cx = m.Float(100, 160), cy = m.Float(100, 160), width = m.Float(20, 60);
            // Past the texture's edges too: clamped rows leave it.
            Quad q = SpriteQuad(cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2, -0.25f, -0.25f,
                                1.5f, 2.0f, 0xC0FFD0A0u, m.Chance(50) ? 0 : m.Colour());
            Turn(q, cx, cy, angle);
            if (twoColours) q.v[3].diffuse = 0x80FF4020u;
            const auto [a, b] = targets.Draw(Primitive::TriangleStrip, q.v, 4);
            ASSERT_EQ(a, b);
          }
      const std::string what = std::string(block == Block::Default ? "one colour" : "textured") +
                               (mode == TextureAddress::Wrap ? ", wrapped" : ", clamped");
      EXPECT_TRUE(targets.Same()) << what;
      EXPECT_TRUE(targets.TiledSame()) << what << ", in tiles";
    }
}

// Turned sprites from small wrapping textures whose memory ends at their
// last texel, tightly packed or with texels between the rows, repeated past
// their edges: every texel read lies in that memory.
TEST_P(FastRasterizerTest, SmallWrappingTexturesMatchTheReference) {
  struct Texels {
    int width, height, rowTexels;
  };
  const Texels textures[] = {{1, 1, 1}, {2, 2, 2}, {4, 4, 4}, {8, 4, 8},  {16, 4, 16}, {8, 8, 8},
                             {4, 8, 8}, {32, 2, 32}, {8, 8, 9}, {16, 8, 16}, {4, 16, 4}};
  for (const Texels& t : textures) {
    SceneMaker m(300 + t.width * 17 + t.height * 5 + t.rowTexels);
    // Exactly the memory from the first texel to the last.
    std::vector<std::uint32_t> texels(std::size_t((t.height - 1) * t.rowTexels + t.width));
    for (auto& texel : texels) texel = m.Colour();
    PixelView texture{reinterpret_cast<std::uint8_t*>(texels.data()), 4 * t.rowTexels, t.width, t.height,
                      PixelFormat::A8R8G8B8};
    RasterState state = SourceState(Block::Texture, texture);
    FastAndReference targets(96, 96, PixelFormat::X8R8G8B8);
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 96; ++x) targets.Set(x, y, 0xFF000000u | m.Bits());
    targets.Prepare(state, Whole(targets.Fast()));
    for (int sprite = 0; sprite < 24; ++sprite) {
      const float size = float(m.Int(3, 40)), cx = m.Float(10, 86), cy = m.Float(10, 86), angle = m.Float(0, 6.3f);
      const float repeats = m.Chance(50) ? 1.0f : m.Float(1.5f, 3.0f);
      Quad q = SpriteQuad(cx - size / 2, cy - size / 2, cx + size / 2, cy + size / 2, 0, 0, repeats, repeats,
                          m.Colour(), m.Chance(50) ? 0 : m.Colour());
      Turn(q, cx, cy, angle);
      const auto [a, b] = targets.Draw(Primitive::TriangleStrip, q.v, 4);
      ASSERT_EQ(a, b);
    }
    const std::string what = std::to_string(t.width) + "x" + std::to_string(t.height) + ", rows " +
                             std::to_string(t.rowTexels) + " texels apart";
    EXPECT_TRUE(targets.Same()) << what;
    EXPECT_TRUE(targets.TiledSame()) << what << ", in tiles";
  }
}

// Turned sprites that wrap their texture, over the target's edges and
// corners (so the clip cuts their boxes and some sides lie outside all of
// what is left), a little narrower and wider than a box drawn a block at a
// time, onto 32- and 16-bit targets, with each blend, each routine, and
// monotone texels.
TEST_P(FastRasterizerTest, TurnedSpritesAcrossTheTargetsEdgesMatchTheReference) {
  SceneMaker m(57);
  TestSurface texture = SmallTexture(m, 30);
  const BlendFactor blends[][2] = {{BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha},
                                   {BlendFactor::InvSrcAlpha, BlendFactor::SrcAlpha},
                                   {BlendFactor::One, BlendFactor::Zero}};
  for (const PixelFormat format : {PixelFormat::X8R8G8B8, PixelFormat::A8R8G8B8, PixelFormat::R5G6B5})
    for (const auto& blend : blends)
      for (const Block block : {Block::Texture, Block::Monotone}) {
        RasterState state = SourceState(block, texture.View());
        state.pixel.srcBlend = blend[0];
        state.pixel.destBlend = blend[1];
        state.pixel.textureFactor = m.Colour();
        FastAndReference targets(120, 100, format);
        FillWithNoise(targets, m, 120, 100);
        targets.Prepare(state, Whole(targets.Fast()));
        for (int sprite = 0; sprite < 40; ++sprite) {
          // Boxes of about 0.9 to 1.4 times the size: 56 to 70 wide in turns.
          const float size = float(m.Int(40, 50)), angle = m.Float(0, 6.3f);
          const float cx = m.Chance(50) ? m.Float(-20, 20) : m.Float(100, 140);
          const float cy = m.Chance(50) ? m.Float(-20, 20) : m.Float(80, 120);
          const float u0 = m.Float(-3, 3), v0 = m.Float(-3, 3), u1 = m.Float(0.5f, 3), v1 = m.Float(0.5f, 3);
          const std::uint32_t mask = m.Colour(), light = m.Chance(50) ? 0 : m.Colour();
          Quad q = SpriteQuad(cx - size / 2, cy - size / 2, cx + size / 2, cy + size / 2, u0, v0, u1, v1, mask, light);
          Turn(q, cx, cy, angle);
          const auto [a, b] = targets.Draw(Primitive::TriangleStrip, q.v, 4);
          ASSERT_EQ(a, b);
        }
        const std::string what = "format " + std::to_string(int(format)) + ", blend " +
                                 std::to_string(int(blend[0])) + (block == Block::Monotone ? ", monotone" : "");
        EXPECT_TRUE(targets.Same()) << what;
        EXPECT_TRUE(targets.TiledSame()) << what << ", in tiles";
      }
}

// Long turned sprites that wrap their texture: boxes narrow enough to be
// drawn a block at a time whose edges change by more over the box than 32
// bits hold.
TEST_P(FastRasterizerTest, LongTurnedSpritesMatchTheReference) {
  SceneMaker m(73);
  TestSurface texture = SmallTexture(m, 0);
  const RasterState state = SourceState(Block::Texture, texture.View());
  FastAndReference targets(80, 1100, PixelFormat::X8R8G8B8);
  FillWithNoise(targets, m, 80, 1100);
  targets.Prepare(state, Whole(targets.Fast()));
  for (const float length : {200.0f, 600.0f, 1040.0f})
    for (const float width : {3.0f, 24.0f, 44.0f, 54.0f})
      for (const float angle : {-0.008f, -0.003f, 0.004f, 0.009f}) {
        const float cx = m.Float(36, 44), cy = 550 + m.Float(-5, 5);
        Quad q = SpriteQuad(cx - width / 2, cy - length / 2, cx + width / 2, cy + length / 2, 0, 0, 2, 40,
                            0xE0FFC0A0u);
        Turn(q, cx, cy, angle);
        const auto [a, b] = targets.Draw(Primitive::TriangleStrip, q.v, 4);
        ASSERT_EQ(a, b);
      }
  EXPECT_TRUE(targets.Same());
  EXPECT_TRUE(targets.TiledSame()) << "in tiles";
}

// Every state the graphic device sets (its untextured default, a texture
// source, the monotone mode, a GDI texture source) onto every target it
// draws on, with either texture format, runs on the span routines rather
// than the pixel pipeline.
TEST(FastRasterizerRoutines, EveryLibraryStateRunsOnTheSpanRoutines) {
  StageSpaces spaces;
  for (int stage = 0; stage < 3; ++stage) spaces.of[stage] = 0;
  for (const PixelFormat textureFormat : {PixelFormat::A8R8G8B8, PixelFormat::X8R8G8B8}) {
    TestSurface texture(16, 16, textureFormat);
    for (const Block block : {Block::Default, Block::Texture, Block::Monotone})
      for (const bool gdi : {false, true})
        for (const PixelFormat target : {PixelFormat::X8R8G8B8, PixelFormat::A8R8G8B8, PixelFormat::R5G6B5}) {
          RasterState state = block == Block::Default ? FixedState() : SourceState(block, texture.View());
          if (block == Block::Default) ApplyBlock(state, Block::Default);
          if (gdi) UseGdiSource(state);
          FastRasterizer fast;
          fast.Prepare(state, block == Block::Default ? StageSpaces{} : spaces, target);
          EXPECT_TRUE(fast.UsesSpanRoutines()) << "block " << int(block) << (gdi ? ", GDI source" : "")
                                               << ", target format " << int(target) << ", texture format "
                                               << int(textureFormat);
        }
  }
}

// The level is kept once read from the CPU, yet a narrowing made after that
// read, and its undoing, show at the next call, level by level.
TEST(SimdChoice, NarrowingAfterTheLevelWasReadTakesEffect) {
  UseSimd(kBestSimd);
  const SimdLevel best = ActiveSimd();
  ASSERT_EQ(ActiveSimd(), best);
  for (const SimdLevel level :
       {SimdLevel::Portable, SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512, SimdLevel::Avx512Dl}) {
    if (level > best) continue;
    UseSimd(level);
    EXPECT_EQ(ActiveSimd(), level) << SimdName(level);
    EXPECT_EQ(ActiveSimd(), level) << SimdName(level) << ", asked again";
    UseSimd(kBestSimd);
    EXPECT_EQ(ActiveSimd(), best) << "after " << SimdName(level);
  }
}

// Portable: the plain routines that non-x86 builds run.
INSTANTIATE_TEST_SUITE_P(Simd, FastRasterizerTest,
                         testing::Values(SimdLevel::Portable, SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512,
                                         SimdLevel::Avx512Dl),
                         [](const testing::TestParamInfo<SimdLevel>& info) { return SimdName(info.param); });

}  // namespace
}  // namespace Orvane::System::Raster
