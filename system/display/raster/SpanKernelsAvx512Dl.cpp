// The grey sprite span routines for AVX-512 with its byte permutes (VBMI)
// and byte dot products (VNNI): the AVX-512 lanes, and a greyer that looks
// the mixed channels up in a table and sums a pixel's weighted channels in
// one instruction. Every other routine is the AVX-512 one. Everything below
// the target switch is compiled for these extensions and only reached when
// the running CPU has them. Built on x86-64 only.
#if defined(__x86_64__)
// GCC's AVX-512 headers start many intrinsics from deliberately undefined
// vectors, which its uninitialised-use warnings then report in our code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "system/display/raster/SpanKernels.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx512vnni"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx512vnni")
#endif

#include "system/display/raster/SpanKernel.h"
#include "system/display/raster/SpanLanesAvx512.h"

namespace Orvane::System::Raster::Avx512Dl {
namespace {

using V = Avx512Lanes::V;

// The grey of texels (see SpanParams). The mix of a channel depends on its
// value alone, so the 256 mixes sit in four vectors of bytes, made once a
// call, unless they are byte averages. With E the sum of mixed * weight
// less (255 * sum of weights - 127) / 2 (whole: the weights are odd), the
// grey is the high half of (2 * E + 1) * 257 with E clamped to [64, 32576],
// which is the rounded division by 255 of the saturated sum of
// (2 * mixed - 255) * weight.
class TableGreyer {
 public:
  explicit TableGreyer(const SpanParams& p) noexcept
      : average_(AverageOf(p) >= 0), other_(_mm512_set1_epi8(char(std::max(AverageOf(p), 0)))) {
    const V scale = Avx512Lanes::Set16(p.mix[0]), add = Avx512Lanes::Set16(p.mix[1] + 128);
    const V first = _mm512_cvtepu8_epi16(_mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                                          18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31));
    auto mixes = [&](int from) {  // the mixes of values from .. from + 31
      const V values = _mm512_add_epi16(first, Avx512Lanes::Set16(from));
      return _mm512_cvtepi16_epi8(
          _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(values, scale), add), Avx512Lanes::Set16(257)));
    };
    for (int q = 0; q < 4 && !average_; ++q)
      table_[q] = _mm512_inserti64x4(_mm512_castsi256_si512(mixes(64 * q)), mixes(64 * q + 32), 1);

    const int w[3] = {p.weight[0], p.weight[1], p.weight[2]};
    // The 65536 puts a 1 in each high 16-bit lane for the last multiply-add.
    bias_ = _mm512_set1_epi32(65536 - (255 * (w[0] + w[1] + w[2]) - 127) / 2);
    // Weights beyond a signed byte go in two parts: 16 * (w >> 4) + (w & 15).
    small_ = true;
    for (const int x : w) small_ &= x >= -128 && x <= 127;
    if (small_) {
      low_ = Bytes(w[0], w[1], w[2]);
    } else {
      high_ = Bytes(w[0] >> 4, w[1] >> 4, w[2] >> 4);
      low_ = Bytes(w[0] & 15, w[1] & 15, w[2] & 15);
    }
  }

  V operator()(V t) const noexcept {
    V mixed;
    if (average_) {
      mixed = _mm512_avg_epu8(t, other_);
    } else {
      // Bits 0 to 6 of each byte pick within a pair of tables, bit 7 the pair.
      const V low = _mm512_permutex2var_epi8(table_[0], t, table_[1]);
      const V high = _mm512_permutex2var_epi8(table_[2], t, table_[3]);
      mixed = _mm512_mask_blend_epi8(_mm512_movepi8_mask(t), low, high);
    }
    // The alpha bytes weigh nothing.
    V sums = _mm512_dpbusd_epi32(bias_, mixed, low_);
    if (!small_)
      sums = _mm512_add_epi32(sums, _mm512_slli_epi32(_mm512_dpbusd_epi32(_mm512_setzero_si512(), mixed, high_), 4));
    const V clamped = _mm512_min_epi32(_mm512_max_epi32(sums, floor_), ceiling_);
    // (2 * E + 1) * 257 = E * 514 + 1 * 257; the grey is its third byte.
    const V grey = _mm512_shuffle_epi8(_mm512_madd_epi16(clamped, scale_), spread_);
    // grey | (t & 0xFF000000)
    return _mm512_ternarylogic_epi32(grey, t, alpha_, 0xF8);
  }

 private:
  // Signed bytes b, g, r, 0 in every pixel.
  static V Bytes(int b, int g, int r) noexcept {
    return _mm512_set1_epi32(int(std::uint32_t(std::uint8_t(b)) | std::uint32_t(std::uint8_t(g)) << 8 |
                                 std::uint32_t(std::uint8_t(r)) << 16));
  }

  // Mixes that are byte averages (AverageOf) need no table.
  bool average_;
  V other_;
  V table_[4]{};
  V bias_, low_, high_{};
  // Kept here rather than made in the loop, which runs short of registers.
  const V floor_ = _mm512_set1_epi32(65536 + 64), ceiling_ = _mm512_set1_epi32(65536 + 32576),
          scale_ = _mm512_set1_epi32(257 << 16 | 514), alpha_ = _mm512_set1_epi32(int(0xFF000000u)),
          spread_ = Avx512Lanes::EachQuarter(_mm_setr_epi8(2, 2, 2, -1, 6, 6, 6, -1, 10, 10, 10, -1, 14, 14, 14, -1));
  bool small_;
};

struct Isa : Avx512Lanes {
  using Greyer = TableGreyer;
};

}  // namespace

SpanKernel Select(const SpanKind& kind) noexcept {
  if (!kind.textured || !kind.grey) return Avx512::Select(kind);
  return WithBlend(kind.blend, [&](auto blend) {
    return WithTarget(kind.target, [&](auto target) {
      return WithBool(kind.addend, [&](auto addend) -> SpanKernel {
        return &SpanRoutine<Isa, true, blend.value, target.value, addend.value, true>::Run;
      });
    });
  });
}

// Gathered spans keep the AVX-512 routines.
GatherKernel SelectGather(const SpanKind& kind) noexcept { return Avx512::SelectGather(kind); }

}  // namespace Orvane::System::Raster::Avx512Dl

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
