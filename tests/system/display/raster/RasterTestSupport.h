#pragma once
// Surfaces in plain memory, the library's device settings and quads of
// pre-transformed vertices, for the rasterizer tests.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <hwy/targets.h>

#include "system/display/raster/Rasterizer.h"
#include "system/display/raster/SpanKernels.h"
#include "system/display/raster/TiledRasterizer.h"

namespace Orvane::System::Raster::Testing {

// Pixel memory with a guard border around the visible part, so a write
// outside the view shows.
class TestSurface {
 public:
  TestSurface(int width, int height, PixelFormat format, std::uint8_t fill = 0x5A)
      : width_(width), height_(height), format_(format), bpp_(BytesPerPixel(format)),
        pitch_((width + 2 * kBorder) * bpp_), bytes_(std::size_t(pitch_) * (height + 2 * kBorder), fill) {}

  PixelView View() {
    PixelView v;
    v.bits = bytes_.data() + kBorder * pitch_ + kBorder * bpp_;
    v.pitch = pitch_;
    v.width = width_;
    v.height = height_;
    v.format = format_;
    return v;
  }
  std::uint32_t Get(int x, int y) {
    std::uint32_t value = 0;
    std::memcpy(&value, View().bits + std::ptrdiff_t(y) * pitch_ + x * bpp_, bpp_);
    return value;
  }
  void Set(int x, int y, std::uint32_t value) { std::memcpy(View().bits + std::ptrdiff_t(y) * pitch_ + x * bpp_, &value, bpp_); }
  void FillAll(std::uint32_t value) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) Set(x, y, value);
  }
  // True while nothing outside the view has changed from `fill`.
  bool BorderIntact(std::uint8_t fill = 0x5A) const {
    for (int y = 0; y < height_ + 2 * kBorder; ++y)
      for (int x = 0; x < (width_ + 2 * kBorder) * bpp_; ++x) {
        const bool inside = y >= kBorder && y < kBorder + height_ && x >= kBorder * bpp_ && x < (kBorder + width_) * bpp_;
        if (!inside && bytes_[std::size_t(y) * pitch_ + x] != fill) return false;
      }
    return true;
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  static constexpr int kBorder = 3;
  int width_, height_;
  PixelFormat format_;
  int bpp_;
  int pitch_;
  std::vector<std::uint8_t> bytes_;
};

// The same target drawn on the fast path and on the reference path, for
// comparing the two byte for byte, and on the fast path in small tiles at
// several thread counts, for comparing those with the fast path.
class FastAndReference {
 public:
  FastAndReference(int width, int height, PixelFormat format)
      : fastTarget_(width, height, format), referenceTarget_(width, height, format) {
    // Tiles of 4 to 16 pixels, so that small targets have many.
    for (const auto& [threads, tileShift] : {std::pair{1, 2}, {2, 3}, {3, 2}, {8, 4}})
      tiled_.push_back(std::make_unique<Tiled>(width, height, format, threads, tileShift));
  }

  // Sets a pixel of every target.
  void Set(int x, int y, std::uint32_t value) {
    fastTarget_.Set(x, y, value);
    referenceTarget_.Set(x, y, value);
    for (auto& t : tiled_) t->target.Set(x, y, value);
  }
  void Prepare(const RasterState& state, const ClipRect& viewport) {
    fast_.SetState(state);
    reference_.SetState(state);
    fast_.SetTarget(fastTarget_.View(), viewport);
    reference_.SetTarget(referenceTarget_.View(), viewport);
    for (auto& t : tiled_) {
      t->raster.SetState(state);
      t->raster.SetTarget(t->target.View(), viewport);
    }
  }
  // Draws on both paths; answers the two results, fast first. The tiled
  // draws are queued until TiledSame.
  std::pair<DrawResult, DrawResult> Draw(Primitive type, const Vertex* vertices, std::size_t count) {
    Rasterizer::ForceReference(false);
    const DrawResult fast = fast_.Draw(type, vertices, count);
    for (auto& t : tiled_)
      if (t->raster.Draw(type, vertices, count) != fast) tiledAnswersDiffer_ = true;
    Rasterizer::ForceReference(true);
    const DrawResult reference = reference_.Draw(type, vertices, count);
    Rasterizer::ForceReference(false);
    return {fast, reference};
  }
  TestSurface& Fast() { return fastTarget_; }
  TestSurface& Reference() { return referenceTarget_; }
  bool Same() const { return fastTarget_.Bytes() == referenceTarget_.Bytes(); }
  // Finishes the tiled draws: true when each answered as the fast path and
  // left the bytes it left, border included.
  bool TiledSame() {
    bool same = !tiledAnswersDiffer_;
    for (auto& t : tiled_) {
      t->raster.Finish();
      same = same && t->target.Bytes() == fastTarget_.Bytes();
    }
    return same;
  }

 private:
  struct Tiled {
    Tiled(int width, int height, PixelFormat format, int threads, int tileShift)
        : target(width, height, format), raster(threads, tileShift) {}
    TestSurface target;
    TiledRasterizer raster;
  };
  TestSurface fastTarget_, referenceTarget_;
  Rasterizer fast_, reference_;
  std::vector<std::unique_ptr<Tiled>> tiled_;
  bool tiledAnswersDiffer_ = false;
};

inline Vertex MakeVertex(float x, float y, std::uint32_t color, std::uint32_t specular = 0, float u = 0, float v = 0) {
  return Vertex{x, y, color, specular, u, v};
}

// A quad in the library's corner order (top-left, top-right, bottom-left,
// bottom-right of the source) for a triangle strip.
struct Quad {
  Vertex v[4];
};

inline Quad SpriteQuad(float x0, float y0, float x1, float y1, float uL, float vT, float uR, float vB,
                       std::uint32_t mask, std::uint32_t light = 0) {
  return Quad{{MakeVertex(x0, y0, mask, light, uL, vT), MakeVertex(x1, y0, mask, light, uR, vT),
               MakeVertex(x0, y1, mask, light, uL, vB), MakeVertex(x1, y1, mask, light, uR, vB)}};
}

// The quad turned by `angle` radians about (cx, cy).
inline void Turn(Quad& q, float cx, float cy, float angle) {
  for (Vertex& c : q.v) {
    const float dx = c.x - cx, dy = c.y - cy;
    c.x = cx + dx * std::cos(angle) - dy * std::sin(angle);
    c.y = cy + dx * std::sin(angle) + dy * std::cos(angle);
  }
}

// The fixed state and blocks a graphic device records at setup.
inline RasterState FixedState() {
  RasterState s;
  s.pixel.srcBlend = BlendFactor::SrcAlpha;
  s.pixel.destBlend = BlendFactor::InvSrcAlpha;
  s.pixel.alphaBlendEnable = true;
  s.pixel.specularEnable = true;
  s.pixel.textureFactor = 0x80AAAAAA;
  s.stages[2].colorArg1 = StageArg{ArgSource::Current};
  s.stages[2].colorOp = StageOp::SelectArg1;
  s.stages[2].colorArg2 = StageArg{ArgSource::Diffuse};
  s.stages[0].alphaArg1 = StageArg{ArgSource::Texture};
  s.stages[0].alphaOp = StageOp::SelectArg1;
  s.stages[0].alphaArg2 = StageArg{ArgSource::Diffuse};
  s.stages[1].alphaArg1 = StageArg{ArgSource::Current};
  s.stages[1].alphaOp = StageOp::SelectArg1;
  s.stages[1].alphaArg2 = StageArg{ArgSource::Diffuse};
  s.stages[2].alphaArg1 = StageArg{ArgSource::Texture};
  s.stages[2].alphaOp = StageOp::Modulate;
  s.stages[2].alphaArg2 = StageArg{ArgSource::Diffuse};
  return s;
}

enum class Block { Default, Texture, Monotone };

inline void ApplyBlock(RasterState& s, Block block) {
  s.stages[0].colorArg1 = StageArg{ArgSource::Texture};
  s.stages[1].colorArg1 = StageArg{ArgSource::Current};
  switch (block) {
    case Block::Default:
      s.stages[0].colorOp = StageOp::Disable;
      s.stages[0].colorArg2 = StageArg{ArgSource::Diffuse};
      s.stages[1].colorOp = StageOp::SelectArg1;
      s.stages[1].colorArg2 = StageArg{ArgSource::Diffuse};
      break;
    case Block::Texture:
      s.stages[0].colorOp = StageOp::Modulate;
      s.stages[0].colorArg2 = StageArg{ArgSource::Diffuse};
      s.stages[1].colorOp = StageOp::SelectArg1;
      s.stages[1].colorArg2 = StageArg{ArgSource::Diffuse};
      break;
    case Block::Monotone:
      s.stages[0].colorOp = StageOp::BlendFactorAlpha;
      s.stages[0].colorArg2 = StageArg{ArgSource::Diffuse, false, true};
      s.stages[1].colorOp = StageOp::DotProduct3;
      s.stages[1].colorArg2 = StageArg{ArgSource::Factor};
      break;
  }
}

inline void BindSource(RasterState& s, const PixelView& texture) {
  for (int stage = 0; stage < 3; ++stage) s.stages[stage].texture = texture;
}

// The device's state while `texture` is the prepared source under `block`.
inline RasterState SourceState(Block block, const PixelView& texture) {
  RasterState s = FixedState();
  ApplyBlock(s, block);
  BindSource(s, texture);
  return s;
}

// The changes made while a GDI texture is the source.
inline void UseGdiSource(RasterState& s) {
  s.pixel.srcBlend = BlendFactor::InvSrcAlpha;
  s.pixel.destBlend = BlendFactor::SrcAlpha;
  s.stages[2].alphaOp = StageOp::Add;
  s.stages[2].alphaArg2 = StageArg{ArgSource::Diffuse, true, false};
}

// Lets the vector library's target detection report no more than `level`
// (for the mixer and the rasterizer alike), and never more than the CPU
// has; kBestSimd restores what the CPU has.
inline constexpr SimdLevel kBestSimd = SimdLevel::Avx512Dl;
inline void UseSimd(SimdLevel level) {
  constexpr std::int64_t kPlain = HWY_EMU128 | HWY_SCALAR;
  hwy::SetSupportedTargetsForTest(0);
  const std::int64_t cpu = hwy::SupportedTargets();
  auto atMost = [&](std::int64_t targets) { hwy::SetSupportedTargetsForTest((targets & cpu) | kPlain); };
  switch (level) {
    case SimdLevel::Portable: atMost(kPlain); break;
    case SimdLevel::Sse2: atMost(HWY_SSSE3 | HWY_SSE4); break;
    case SimdLevel::Avx2: atMost(HWY_AVX2 | HWY_SSSE3 | HWY_SSE4); break;
    case SimdLevel::Avx512: atMost(HWY_AVX3 | HWY_AVX2 | HWY_SSSE3 | HWY_SSE4); break;
    case SimdLevel::Avx512Dl: break;
  }
}

inline const char* SimdName(SimdLevel level) {
  switch (level) {
    case SimdLevel::Portable: return "Portable";
    case SimdLevel::Sse2: return "Sse2";
    case SimdLevel::Avx2: return "Avx2";
    case SimdLevel::Avx512: return "Avx512";
    case SimdLevel::Avx512Dl: return "Avx512Dl";
  }
  return "";
}

inline ClipRect Whole(const TestSurface& s) { return ClipRect{0, 0, s.Width(), s.Height()}; }

inline int Channel(std::uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

}  // namespace Orvane::System::Raster::Testing
