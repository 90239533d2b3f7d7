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

namespace Orvane::System::Raster::Avx512 {
namespace {

struct Isa {
  using V = __m512i;
  using Greyer = ArithmeticGreyer<Isa>;
  static constexpr int kPixels = 16;
  static V Zero() noexcept { return _mm512_setzero_si512(); }
  static V Load(const void* p) noexcept { return _mm512_loadu_si512(p); }
  static void Store(void* p, V v) noexcept { _mm512_storeu_si512(p, v); }
  static V Or(V a, V b) noexcept { return _mm512_or_si512(a, b); }
  static V And(V a, V b) noexcept { return _mm512_and_si512(a, b); }
  static V Add16(V a, V b) noexcept { return _mm512_add_epi16(a, b); }
  static V Sub16(V a, V b) noexcept { return _mm512_sub_epi16(a, b); }
  static V Sub32(V a, V b) noexcept { return _mm512_sub_epi32(a, b); }
  static V Mul16(V a, V b) noexcept { return _mm512_mullo_epi16(a, b); }
  static V MulHi16(V a, V b) noexcept { return _mm512_mulhi_epu16(a, b); }
  static V Min16(V a, V b) noexcept { return _mm512_min_epi16(a, b); }
  static V Set16(int v) noexcept { return _mm512_set1_epi16(short(v)); }
  static V Set32(std::uint32_t v) noexcept { return _mm512_set1_epi32(int(v)); }
  // One 128-bit pattern in every quarter.
  static V EachQuarter(__m128i q) noexcept { return _mm512_broadcast_i32x4(q); }
  static V Pattern16(const std::uint16_t (&c)[4]) noexcept {
    return EachQuarter(_mm_set_epi16(short(c[3]), short(c[2]), short(c[1]), short(c[0]), short(c[3]), short(c[2]),
                                     short(c[1]), short(c[0])));
  }
  // Within each 128-bit quarter, as the pack below undoes it.
  static V UnpackLo8(V a, V z) noexcept { return _mm512_unpacklo_epi8(a, z); }
  static V UnpackHi8(V a, V z) noexcept { return _mm512_unpackhi_epi8(a, z); }
  static V PackUs16(V a, V b) noexcept { return _mm512_packus_epi16(a, b); }
  static V BroadcastAlpha16(V a) noexcept {
    return _mm512_shuffle_epi8(a, EachQuarter(_mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15)));
  }
  static __mmask16 Live(int n) noexcept { return __mmask16((1u << n) - 1); }
  // Parts of a vector at the end of a span; lanes past n are not touched.
  static V LoadPartial(const void* p, int n) noexcept { return _mm512_maskz_loadu_epi32(Live(n), p); }
  static void StorePartial(void* p, V v, int n) noexcept { _mm512_mask_storeu_epi32(p, Live(n), v); }
  static bool AllAlphaZero(V pixels) noexcept { return _mm512_test_epi32_mask(pixels, Set32(0xFF000000u)) == 0; }
  static bool AllAlphaFull(V pixels) noexcept {
    const V mask = Set32(0xFF000000u);
    return _mm512_cmpeq_epi32_mask(_mm512_and_si512(pixels, mask), mask) == 0xFFFF;
  }
  // Each pixel's sum of its four lanes' signed products with w, as 32-bit
  // lanes in pixel order (the halves as the unpacks above leave them).
  static V MaddPixels(V lo, V hi, V w) noexcept {
    const __m512 a = _mm512_castsi512_ps(_mm512_madd_epi16(lo, w)), b = _mm512_castsi512_ps(_mm512_madd_epi16(hi, w));
    return _mm512_add_epi32(_mm512_castps_si512(_mm512_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                            _mm512_castps_si512(_mm512_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
  }
  static V Add32(V a, V b) noexcept { return _mm512_add_epi32(a, b); }
  // Each 32-bit lane: the sum of its two 16-bit lanes' signed products.
  static V Madd16(V a, V b) noexcept { return _mm512_madd_epi16(a, b); }
  // The high byte of each 16-bit lane.
  static V HighBytes16(V a) noexcept { return _mm512_srli_epi16(a, 8); }
  // Signed 32-bit lanes into [low, high].
  static V Clamp32(V a, int low, int high) noexcept {
    return _mm512_min_epi32(_mm512_max_epi32(a, _mm512_set1_epi32(low)), _mm512_set1_epi32(high));
  }
  // 32-bit lanes below 256: the value in each of the three low bytes.
  static V Grey3(V g) noexcept {
    return _mm512_shuffle_epi8(g, EachQuarter(_mm_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1)));
  }
  // Sixteen R5G6B5 pixels, each in the four 16-bit lanes of its pixel:
  // quarter q holds pixels 4q to 4q + 3, twice, and the shuffles pick two.
  static void Spread565(const void* p, V& lo, V& hi) noexcept {
    const V pixels = _mm512_zextsi256_si512(_mm256_loadu_si256(static_cast<const __m256i*>(p)));
    const V quarters = _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3), pixels);
    lo = _mm512_shuffle_epi8(quarters, EachQuarter(_mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3)));
    hi = _mm512_shuffle_epi8(quarters, EachQuarter(_mm_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7)));
  }
  static void Spread565Partial(const void* p, int n, V& lo, V& hi) noexcept {
    std::uint16_t padded[kPixels] = {};
    std::memcpy(padded, p, sizeof(std::uint16_t) * unsigned(n));
    Spread565(padded, lo, hi);
  }
  // 32-bit lanes below 0x10000 as 16-bit values in the low half.
  static V PackLow16(V v) noexcept { return _mm512_zextsi256_si512(_mm512_cvtepi32_epi16(v)); }
  static void Store565(void* p, V v) noexcept { _mm256_storeu_si256(static_cast<__m256i*>(p), _mm512_castsi512_si256(v)); }
  static void Store565Partial(void* p, V v, int n) noexcept {
    _mm256_mask_storeu_epi16(p, Live(n), _mm512_castsi512_si256(v));
  }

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

    Gatherer(const TexelSource& source, const TexelSteps& steps) noexcept
        : base_(source.bits), rowTexels_(_mm512_set1_epi32(source.pitch / 4)),
          uMask_(_mm512_set1_epi32(source.uMask)), vMask_(_mm512_set1_epi32(source.vMask)), steps_(steps) {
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
      const V x = _mm512_and_si512(_mm512_srai_epi32(u, 16), uMask_);
      const V y = _mm512_and_si512(_mm512_srai_epi32(v, 16), vMask_);
      const V index = _mm512_add_epi32(_mm512_mullo_epi32(y, rowTexels_), x);
      if (count >= kPixels) return _mm512_i32gather_epi32(index, base_, 4);
      return _mm512_mask_i32gather_epi32(Zero(), Live(count), index, base_, 4);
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

    const void* base_;
    V rowTexels_, uMask_, vMask_;
    TexelSteps steps_;
    V laneU_[2], laneV_[2], stepU_[2], stepV_[2];
  };
};

}  // namespace

SpanKernel Select(const SpanKind& kind) noexcept { return SelectFor<Isa>(kind); }

GatherKernel SelectGather(const SpanKind& kind) noexcept { return SelectGatherFor<Isa>(kind); }

}  // namespace Orvane::System::Raster::Avx512

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
