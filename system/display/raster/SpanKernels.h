#pragma once
// Vector routines for the common sprite spans. Every such span reduces to
//   colour = min(texel * m / 255 + k, 255)      per channel,
// followed by one of three blends with the target, where m and k are fixed
// per triangle (see FastRasterizer). Routines exist for SSE2 (the x86-64
// baseline) and AVX2, chosen on the running CPU.
#include <cstdint>

namespace Orvane::System::Raster {

enum class SpanBlend : std::uint8_t {
  Replace,     // no blending, or ONE/ZERO
  SourceOver,  // SRCALPHA, INVSRCALPHA
  InverseOver  // INVSRCALPHA, SRCALPHA
};

struct SpanParams {
  std::uint16_t m[4];  // B, G, R, A multipliers (0..255)
  std::uint16_t k[4];  // B, G, R, A addends (0..510)
  std::uint32_t texelOr;  // ORed into each texel (0xFF000000 for X8R8G8B8 textures)
};

// rows spans of n pixels: dst the target pixels (32-bit) of the first,
// texels its n texels (unused when untextured); the next span starts
// dstPitch and texelPitch bytes further on.
using SpanKernel = void (*)(std::uint32_t* dst, std::ptrdiff_t dstPitch, const std::uint32_t* texels,
                            std::ptrdiff_t texelPitch, int n, int rows, const SpanParams& params);

enum class SimdLevel : std::uint8_t { Sse2, Avx2 };

// The best level the CPU offers, lowered by LimitSimd (tests run both). A
// rasterizer reads it when it chooses its routines, after a state change.
SimdLevel ActiveSimd() noexcept;
void LimitSimd(SimdLevel highest) noexcept;

// addend: some k of the spans is not 0.
SpanKernel SelectSpanKernel(bool textured, SpanBlend blend, bool targetHasAlpha, bool addend) noexcept;

// The texture a gathering routine reads: texel (x & uMask, y & vMask). The
// masks wrap power-of-two textures (or are all ones, when every texel read
// lies inside the texture).
struct TexelSource {
  const std::uint8_t* bits;
  std::int32_t pitch;  // a multiple of 4
  std::int32_t uMask, vMask;
};

// Texel coordinates (16 fractional bits) step by du, dv a pixel along a
// row, in 32-bit wrapping arithmetic; a row may change from the first walk
// to the second part way (the two halves of a quad meeting in a row).
struct TexelSteps {
  std::int32_t du[2], dv[2];
};

// One row of a gathering routine: n pixels from dst, pixel i reading at
// (u[w] + i * du[w], v[w] + i * dv[w]), where w is 0 before `split` and 1
// from there on.
struct GatherRow {
  std::uint32_t* dst;
  std::int32_t u[2], v[2];
  int split;
  int n;
};

// `count` rows, each pixel reading its texel from the source itself.
using GatherKernel = void (*)(const TexelSource& source, const TexelSteps& steps, const GatherRow* rows, int count,
                              const SpanParams& params);

GatherKernel SelectGatherKernel(SpanBlend blend, bool targetHasAlpha, bool addend) noexcept;

namespace Sse2 {
SpanKernel Select(bool textured, SpanBlend blend, bool targetHasAlpha, bool addend) noexcept;
GatherKernel SelectGather(SpanBlend blend, bool targetHasAlpha, bool addend) noexcept;
}  // namespace Sse2
namespace Avx2 {
SpanKernel Select(bool textured, SpanBlend blend, bool targetHasAlpha, bool addend) noexcept;
GatherKernel SelectGather(SpanBlend blend, bool targetHasAlpha, bool addend) noexcept;
}  // namespace Avx2

}  // namespace Orvane::System::Raster
