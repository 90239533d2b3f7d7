// The sprite span routines for AVX-512 (F, BW, DQ, VL): eight pixels per
// vector of 16-bit lanes, sixteen per 512-bit load, masked ends of spans and
// hardware-gathered texel fetches. Everything below the target switch is
// compiled for AVX-512 and only reached when the running CPU has it. Built
// on x86-64 only.
#if defined(__x86_64__)
// GCC's AVX-512 headers start many intrinsics from deliberately undefined
// vectors, which its uninitialised-use warnings then report in our code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "system/display/raster/SpanKernels.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl")
#endif

#include "system/display/raster/SpanKernel.h"
#include "system/display/raster/SpanLanesAvx512.h"

namespace Orvane::System::Raster::Avx512 {
namespace {

struct Isa : Avx512Lanes {
  using Greyer = ArithmeticGreyer<Isa>;

  // A gathering routine's texture: the texels at sixteen coordinates (16
  // fractional bits) by one hardware gather.
  class TexelReader {
   public:
    explicit TexelReader(const TexelSource& source) noexcept
        : base_(source.bits), rowTexels_(_mm512_set1_epi32(source.pitch / 4)),
          uMask_(_mm512_set1_epi32(source.uMask)), vMask_(_mm512_set1_epi32(source.vMask)) {}
    __attribute__((always_inline)) V Read(V u, V v) const noexcept {
      return _mm512_i32gather_epi32(Index(u, v), base_, 4);
    }
    // Only the lanes `live`; the others are zero.
    __attribute__((always_inline)) V Read(V u, V v, __mmask16 live) const noexcept {
      return _mm512_mask_i32gather_epi32(Zero(), live, Index(u, v), base_, 4);
    }

   private:
    __attribute__((always_inline)) V Index(V u, V v) const noexcept {
      const V x = _mm512_and_si512(_mm512_srai_epi32(u, 16), uMask_);
      const V y = _mm512_and_si512(_mm512_srai_epi32(v, 16), vMask_);
      return _mm512_add_epi32(_mm512_mullo_epi32(y, rowTexels_), x);
    }

    const void* base_;
    V rowTexels_, uMask_, vMask_;
  };

  // Texels by hardware gathers, sixteen pixels a step.
  class Gatherer {
   public:
    // The walk in use and where it is, for the next sixteen pixels of a row.
    struct Walks {
      const GatherRow* row;
      int pixel;
      int walk;
      V u, v;
    };

    Gatherer(const TexelSource& source, const TexelSteps& steps) noexcept : texels_(source), steps_(steps) {
      const V lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      for (int w = 0; w < 2; ++w) {
        laneU_[w] = _mm512_mullo_epi32(lane, _mm512_set1_epi32(steps.du[w]));
        laneV_[w] = _mm512_mullo_epi32(lane, _mm512_set1_epi32(steps.dv[w]));
        stepU_[w] = _mm512_set1_epi32(int(std::uint32_t(steps.du[w]) * 16u));
        stepV_[w] = _mm512_set1_epi32(int(std::uint32_t(steps.dv[w]) * 16u));
      }
    }

    Walks Start(const GatherRow& row) const noexcept {
      Walks w{&row, 0, 0, {}, {}};
      At(w, row.split > 0 ? 0 : 1);
      return w;
    }

    // The texels of the next `count` (at most sixteen) pixels by one walk,
    // or (walk < 0) by the first before lane `split` and the second from
    // there; lanes past `count` read nothing and are zero.
    __attribute__((always_inline)) V Fetch(Walks& w, int walk, int split, int count) const noexcept {
      if (walk > w.walk) At(w, 1);
      V u = w.u, v = w.v;
      if (walk < 0) {
        // Over to the second walk, part way through these sixteen pixels.
        At(w, 1);
        const __mmask16 second = _mm512_cmpgt_epi32_mask(
            _mm512_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16), _mm512_set1_epi32(split));
        u = _mm512_mask_blend_epi32(second, u, w.u);
        v = _mm512_mask_blend_epi32(second, v, w.v);
      }
      w.u = _mm512_add_epi32(w.u, stepU_[w.walk]);
      w.v = _mm512_add_epi32(w.v, stepV_[w.walk]);
      w.pixel += kPixels;
      if (count >= kPixels) return texels_.Read(u, v);
      return texels_.Read(u, v, Live(count));
    }

   private:
    // Puts the walks on walk k at the current pixel.
    void At(Walks& w, int k) const noexcept {
      w.walk = k;
      const std::uint32_t i = std::uint32_t(w.pixel);
      w.u = _mm512_add_epi32(_mm512_set1_epi32(int(std::uint32_t(w.row->u[k]) + i * std::uint32_t(steps_.du[k]))),
                             laneU_[k]);
      w.v = _mm512_add_epi32(_mm512_set1_epi32(int(std::uint32_t(w.row->v[k]) + i * std::uint32_t(steps_.dv[k]))),
                             laneV_[k]);
    }

    TexelReader texels_;
    TexelSteps steps_;
    V laneU_[2], laneV_[2], stepU_[2], stepV_[2];
  };

  // A quad's pixels sixteen at a time (see QuadBlocks): the edges and the
  // texel coordinates of each walk stepped a block and a row at a time,
  // the pixels inside found from the edges' signs, their texels gathered.
  class QuadWalk {
   public:
    // Where a block is: the four sides, the diagonal, and u and v of each
    // walk, one pixel a lane. Named, so that they stay in registers.
    struct At {
      V side0, side1, side2, side3, diagonal, u0, u1, v0, v1;
      __attribute__((always_inline)) At operator+(const At& d) const noexcept {
        return At{_mm512_add_epi32(side0, d.side0), _mm512_add_epi32(side1, d.side1),
                  _mm512_add_epi32(side2, d.side2), _mm512_add_epi32(side3, d.side3),
                  _mm512_add_epi32(diagonal, d.diagonal), _mm512_add_epi32(u0, d.u0),
                  _mm512_add_epi32(u1, d.u1),       _mm512_add_epi32(v0, d.v0),
                  _mm512_add_epi32(v1, d.v1)};
      }
    };

    QuadWalk(const TexelSource& source, const QuadBlocks& q) noexcept : texels_(source) {
      const V lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      // In wrapping arithmetic: the edges are exact where they count (see
      // QuadBlocks), the texel coordinates are meant to wrap.
      // (Lambdas that capture: GCC compiles a captureless one's conversion
      // to a function pointer outside this file's target switch.)
      auto start = [&](std::int32_t value, std::int32_t perPixel) {
        return _mm512_add_epi32(_mm512_set1_epi32(value), _mm512_mullo_epi32(lane, _mm512_set1_epi32(perPixel)));
      };
      auto block = [&](std::int32_t perPixel) { return _mm512_set1_epi32(int(std::uint32_t(perPixel) * 16u)); };
      auto row = [&](std::int32_t perRow) { return _mm512_set1_epi32(perRow); };
      first_ = At{start(q.e[0], q.a[0]), start(q.e[1], q.a[1]), start(q.e[2], q.a[2]), start(q.e[3], q.a[3]),
                  start(q.e[4], q.a[4]), start(q.u[0], q.du[0]), start(q.u[1], q.du[1]), start(q.v[0], q.dv[0]),
                  start(q.v[1], q.dv[1])};
      block_ = At{block(q.a[0]),  block(q.a[1]),  block(q.a[2]),  block(q.a[3]), block(q.a[4]),
                  block(q.du[0]), block(q.du[1]), block(q.dv[0]), block(q.dv[1])};
      row_ = At{row(q.b[0]),    row(q.b[1]),    row(q.b[2]),    row(q.b[3]),   row(q.b[4]),
                row(q.uRow[0]), row(q.uRow[1]), row(q.vRow[0]), row(q.vRow[1])};
    }

    // The first block of the first row; the first block of the next row;
    // the next block of a row.
    const At& First() const noexcept { return first_; }
    __attribute__((always_inline)) At NextRow(const At& rowStart) const noexcept { return rowStart + row_; }
    __attribute__((always_inline)) At NextBlock(const At& at) const noexcept { return at + block_; }

    // The block's pixels inside the quad, of the first `left` of it: those
    // where no side is negative.
    __attribute__((always_inline)) static LaneMask Covered(const At& at, int left) noexcept {
      const V sides = _mm512_or_si512(_mm512_ternarylogic_epi32(at.side0, at.side1, at.side2, 0xFE), at.side3);
      const __mmask16 inside = __mmask16(~_mm512_movepi32_mask(sides));
      return LaneMask{left < kPixels ? __mmask16(inside & Live(left)) : inside};
    }

    // The texels of the pixels covered (zero elsewhere), each from the walk
    // of its triangle: the second's where the diagonal is negative.
    __attribute__((always_inline)) V Texels(const At& at, LaneMask covered) const noexcept {
      const __mmask16 second = _mm512_movepi32_mask(at.diagonal);
      const V u = _mm512_mask_blend_epi32(second, at.u0, at.u1);
      const V v = _mm512_mask_blend_epi32(second, at.v0, at.v1);
      return texels_.Read(u, v, covered.bits);
    }

   private:
    TexelReader texels_;
    At first_, block_, row_;
  };
};

}  // namespace

SpanKernel Select(const SpanKind& kind) noexcept { return SelectFor<Isa>(kind); }

GatherKernel SelectGather(const SpanKind& kind) noexcept { return SelectGatherFor<Isa>(kind); }

QuadKernel SelectQuad(const SpanKind& kind) noexcept { return SelectQuadFor<Isa>(kind); }

}  // namespace Orvane::System::Raster::Avx512

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
