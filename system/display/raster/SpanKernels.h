#pragma once
// Vector routines for the common sprite spans. Every such span reduces to
//   colour = min(texel * m / 255 + k, 255)      per channel,
// followed by one of three blends with the target, where m and k are fixed
// per triangle (see FastRasterizer). A grey span first turns each texel's
// colour into one grey (the monotone mode's texture stages). Routines exist
// in plain C++ (any CPU), for SSE2 (the x86-64 baseline), AVX2 and
// AVX-512 (grey spans also with its byte permutes and dot products),
// chosen on the running CPU.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Orvane::System::Raster {

enum class SpanBlend : std::uint8_t {
  Replace,     // no blending, or ONE/ZERO
  SourceOver,  // SRCALPHA, INVSRCALPHA
  InverseOver  // INVSRCALPHA, SRCALPHA
};

// The target's pixels: 32-bit with alpha, 32-bit whose top byte is kept at
// 0xFF, or 16-bit R5G6B5 (widened and narrowed as the pixel pipeline does).
enum class SpanTarget : std::uint8_t { Argb32, Xrgb32, Rgb565 };

struct SpanParams {
  std::uint16_t m[4];  // B, G, R, A multipliers (0..255)
  std::uint16_t k[4];  // B, G, R, A addends (0..510)
  std::uint32_t texelOr;  // ORed into each texel (0xFF000000 for X8R8G8B8 textures)
  // Grey spans: each colour channel c of a texel becomes
  // round((c * mix[0] + mix[1]) / 255), and the grey is the saturated
  // round(sum over the channels of (2c - 255) * weight / 255), never below 0.
  std::uint16_t mix[2];
  std::int16_t weight[4];  // B, G, R: 2 * f - 255 for a factor channel f (odd); A: 0
};
// Compared byte for byte (whether two triangles share a routine), so
// without padding.
static_assert(std::has_unique_object_representations_v<SpanParams>);

// rows spans of n pixels: dst the target pixels of the first, texels its
// n texels (unused when untextured); the next span starts dstPitch and
// texelPitch bytes further on.
using SpanKernel = void (*)(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint32_t* texels,
                            std::ptrdiff_t texelPitch, int n, int rows, const SpanParams& params);

// What decides the routine of a span. addend: some k is not 0; grey: the
// texels turn grey first (textured spans only).
struct SpanKind {
  bool textured = false;
  SpanBlend blend = SpanBlend::Replace;
  SpanTarget target = SpanTarget::Xrgb32;
  bool addend = false;
  bool grey = false;
};

// Portable: the plain C++ routines, on any CPU. Avx512Dl: AVX-512 with its
// byte permutes and byte dot products (VBMI, VNNI), which grey spans use.
enum class SimdLevel : std::uint8_t { Portable, Sse2, Avx2, Avx512, Avx512Dl };

// The best level the running CPU offers, as the vector library's target
// detection (which also chooses the sound mixer's code) reports it. A
// rasterizer reads it when it chooses its routines, after a state change.
// Tests lower it through that library's target override. The CPU's own
// answer is kept once read (asking is slow under a hypervisor); a change of
// the library's targets shows at the next call.
SimdLevel ActiveSimd() noexcept;

SpanKernel SelectSpanKernel(const SpanKind& kind, SimdLevel level) noexcept;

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
  std::uint8_t* dst;
  std::int32_t u[2], v[2];
  int split;
  int n;
};

// `count` rows, each pixel reading its texel from the source itself.
using GatherKernel = void (*)(const TexelSource& source, const TexelSteps& steps, const GatherRow* rows, int count,
                              const SpanParams& params);

// The gathering routine of a textured kind.
GatherKernel SelectGatherKernel(const SpanKind& kind, SimdLevel level) noexcept;

// A quad of two triangles over a box of pixels, for routines that find
// its pixels a block at a time from its edges instead of a span per row.
// Edge i holds at box pixel (x, y) where e[i] + a[i] * x + b[i] * y >= 0,
// exactly, in 32 bits: the four sides bound the quad, and the diagonal
// (edge 4) is >= 0 on the first triangle's side. Texel coordinates, in the
// 32-bit wrapping arithmetic of the planes, are u[w] + du[w] * x + uRow[w] * y
// (and so for v) in the first (w = 0) and the second triangle.
struct QuadBlocks {
  std::uint8_t* dst;  // box pixel (0, 0)
  std::ptrdiff_t pitch;
  int width, height;
  std::int32_t e[5], a[5], b[5];
  std::int32_t u[2], v[2], du[2], dv[2], uRow[2], vRow[2];
};

using QuadKernel = void (*)(const TexelSource& source, const QuadBlocks& quad, const SpanParams& params);

// The quad routine of a textured kind at a level; null at levels without
// one (their quads take the gathering routine a row at a time).
QuadKernel SelectQuadKernel(const SpanKind& kind, SimdLevel level) noexcept;

namespace Portable {
SpanKernel Select(const SpanKind& kind) noexcept;
GatherKernel SelectGather(const SpanKind& kind) noexcept;
}  // namespace Portable
namespace Sse2 {
SpanKernel Select(const SpanKind& kind) noexcept;
GatherKernel SelectGather(const SpanKind& kind) noexcept;
}  // namespace Sse2
namespace Avx2 {
SpanKernel Select(const SpanKind& kind) noexcept;
GatherKernel SelectGather(const SpanKind& kind) noexcept;
}  // namespace Avx2
namespace Avx512 {
SpanKernel Select(const SpanKind& kind) noexcept;
GatherKernel SelectGather(const SpanKind& kind) noexcept;
QuadKernel SelectQuad(const SpanKind& kind) noexcept;
}  // namespace Avx512
namespace Avx512Dl {
SpanKernel Select(const SpanKind& kind) noexcept;
GatherKernel SelectGather(const SpanKind& kind) noexcept;
}  // namespace Avx512Dl

}  // namespace Orvane::System::Raster
