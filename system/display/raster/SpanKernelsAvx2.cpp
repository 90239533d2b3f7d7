// The sprite span routines for AVX2: four pixels per vector of 16-bit
// lanes, eight per 256-bit load, and hardware-gathered texel fetches. Everything
// below the target switch is compiled for AVX2 and only reached when the
// running CPU has it. Built on x86-64 only.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "system/display/raster/SpanKernels.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "system/display/raster/SpanKernel.h"

namespace Orvane::System::Raster::Avx2 {
namespace {

struct Isa {
  using V = __m256i;
  using Greyer = ArithmeticGreyer<Isa>;
  static constexpr int kPixels = 8;
  static V Zero() noexcept { return _mm256_setzero_si256(); }
  static V Load(const void* p) noexcept { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  static void Store(void* p, V v) noexcept { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  static V Or(V a, V b) noexcept { return _mm256_or_si256(a, b); }
  static V And(V a, V b) noexcept { return _mm256_and_si256(a, b); }
  static V Add16(V a, V b) noexcept { return _mm256_add_epi16(a, b); }
  static V Sub16(V a, V b) noexcept { return _mm256_sub_epi16(a, b); }
  static V Mul16(V a, V b) noexcept { return _mm256_mullo_epi16(a, b); }
  static V MulHi16(V a, V b) noexcept { return _mm256_mulhi_epu16(a, b); }
  static V Min16(V a, V b) noexcept { return _mm256_min_epi16(a, b); }
  static V Set16(int v) noexcept { return _mm256_set1_epi16(short(v)); }
  static V Set32(std::uint32_t v) noexcept { return _mm256_set1_epi32(int(v)); }
  static V Pattern16(const std::uint16_t (&c)[4]) noexcept {
    const __m128i half = _mm_set_epi16(short(c[3]), short(c[2]), short(c[1]), short(c[0]), short(c[3]),
                                       short(c[2]), short(c[1]), short(c[0]));
    return _mm256_broadcastsi128_si256(half);
  }
  // Within each 128-bit half, as the pack below undoes it.
  static V UnpackLo8(V a, V z) noexcept { return _mm256_unpacklo_epi8(a, z); }
  static V UnpackHi8(V a, V z) noexcept { return _mm256_unpackhi_epi8(a, z); }
  static V PackUs16(V a, V b) noexcept { return _mm256_packus_epi16(a, b); }
  static V BroadcastAlpha16(V a) noexcept {
    const V alphaOfEachPixel = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6,
                                                7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    return _mm256_shuffle_epi8(a, alphaOfEachPixel);
  }
  static V Live(int n) noexcept { return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)); }
  // Parts of a vector at the end of a span; lanes past n are not touched.
  static V LoadPartial(const void* p, int n) noexcept {
    return _mm256_maskload_epi32(static_cast<const int*>(p), Live(n));
  }
  static void StorePartial(void* p, V v, int n) noexcept { _mm256_maskstore_epi32(static_cast<int*>(p), Live(n), v); }
  static V Sub32(V a, V b) noexcept { return _mm256_sub_epi32(a, b); }
  // Each pixel's sum of its four lanes' signed products with w, as 32-bit
  // lanes in pixel order (the halves as the unpacks above leave them).
  static V MaddPixels(V lo, V hi, V w) noexcept {
    return _mm256_hadd_epi32(_mm256_madd_epi16(lo, w), _mm256_madd_epi16(hi, w));
  }
  static V Add32(V a, V b) noexcept { return _mm256_add_epi32(a, b); }
  // Each 32-bit lane: the sum of its two 16-bit lanes' signed products.
  static V Madd16(V a, V b) noexcept { return _mm256_madd_epi16(a, b); }
  // (a + b + 1) / 2 in each byte.
  static V Average8(V a, V b) noexcept { return _mm256_avg_epu8(a, b); }
  // The high byte of each 16-bit lane.
  static V HighBytes16(V a) noexcept { return _mm256_srli_epi16(a, 8); }
  // Signed 32-bit lanes into [low, high].
  static V Clamp32(V a, int low, int high) noexcept {
    return _mm256_min_epi32(_mm256_max_epi32(a, _mm256_set1_epi32(low)), _mm256_set1_epi32(high));
  }
  // 32-bit lanes below 256: the value in each of the three low bytes.
  static V Grey3(V g) noexcept {
    return _mm256_shuffle_epi8(g, _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1, 0, 0, 0, -1,
                                                   4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1));
  }
  // Eight R5G6B5 pixels, each in the four 16-bit lanes of its pixel.
  static void Spread565(const void* p, V& lo, V& hi) noexcept {
    const V pixels = _mm256_broadcastsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(p)));
    lo = _mm256_shuffle_epi8(pixels, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 8, 9, 8, 9, 8, 9,
                                                      8, 9, 10, 11, 10, 11, 10, 11, 10, 11));
    hi = _mm256_shuffle_epi8(pixels, _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7, 12, 13, 12, 13,
                                                      12, 13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15));
  }
  static void Spread565Partial(const void* p, int n, V& lo, V& hi) noexcept {
    std::uint16_t padded[kPixels] = {};
    std::memcpy(padded, p, sizeof(std::uint16_t) * unsigned(n));
    Spread565(padded, lo, hi);
  }
  // 32-bit lanes below 0x10000 as 16-bit values in the low half.
  static V PackLow16(V v) noexcept {
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), _MM_SHUFFLE(3, 1, 2, 0));
  }
  static void Store565(void* p, V v) noexcept { _mm_storeu_si128(static_cast<__m128i*>(p), _mm256_castsi256_si128(v)); }
  static void Store565Partial(void* p, V v, int n) noexcept {
    std::uint16_t padded[16];
    Store(padded, v);
    std::memcpy(p, padded, sizeof(std::uint16_t) * unsigned(n));
  }
  static bool AllAlphaZero(V pixels) noexcept {
    return _mm256_testz_si256(pixels, _mm256_set1_epi32(int(0xFF000000u))) != 0;
  }
  static bool AllAlphaFull(V pixels) noexcept {
    const V mask = _mm256_set1_epi32(int(0xFF000000u));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(pixels, mask), mask)) == -1;
  }

  // Texels by hardware gathers, eight pixels a step.
  class Gatherer {
   public:
    // The walk in use and where it is, for the next eight pixels of a row.
    struct Walks {
      const GatherRow* row;
      int pixel;
      int walk;
      V u, v;
    };

    Gatherer(const TexelSource& source, const TexelSteps& steps) noexcept
        : base_(reinterpret_cast<const int*>(source.bits)), rowTexels_(_mm256_set1_epi32(source.pitch / 4)),
          uMask_(_mm256_set1_epi32(source.uMask)), vMask_(_mm256_set1_epi32(source.vMask)), steps_(steps) {
      const V lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
      for (int w = 0; w < 2; ++w) {
        laneU_[w] = _mm256_mullo_epi32(lane, _mm256_set1_epi32(steps.du[w]));
        laneV_[w] = _mm256_mullo_epi32(lane, _mm256_set1_epi32(steps.dv[w]));
        stepU_[w] = _mm256_set1_epi32(int(std::uint32_t(steps.du[w]) * 8u));
        stepV_[w] = _mm256_set1_epi32(int(std::uint32_t(steps.dv[w]) * 8u));
      }
    }

    Walks Start(const GatherRow& row) const noexcept {
      Walks w{&row, 0, 0, {}, {}};
      At(w, row.split > 0 ? 0 : 1);
      return w;
    }

    // The texels of the next `count` (at most eight) pixels by one walk, or
    // (walk < 0) by the first before lane `split` and the second from
    // there; lanes past `count` read nothing and are zero.
    __attribute__((always_inline)) V Fetch(Walks& w, int walk, int split, int count) const noexcept {
      if (walk > w.walk) At(w, 1);
      V u = w.u, v = w.v;
      if (walk < 0) {
        // Over to the second walk, part way through these eight pixels.
        At(w, 1);
        const V second = _mm256_cmpgt_epi32(_mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8), _mm256_set1_epi32(split));
        u = _mm256_blendv_epi8(u, w.u, second);
        v = _mm256_blendv_epi8(v, w.v, second);
      }
      w.u = _mm256_add_epi32(w.u, stepU_[w.walk]);
      w.v = _mm256_add_epi32(w.v, stepV_[w.walk]);
      w.pixel += kPixels;
      const V x = _mm256_and_si256(_mm256_srai_epi32(u, 16), uMask_);
      const V y = _mm256_and_si256(_mm256_srai_epi32(v, 16), vMask_);
      const V index = _mm256_add_epi32(_mm256_mullo_epi32(y, rowTexels_), x);
      if (count >= kPixels) return _mm256_i32gather_epi32(base_, index, 4);
      return _mm256_mask_i32gather_epi32(Zero(), base_, index, Live(count), 4);
    }

   private:
    // Puts the walks on walk k at the current pixel.
    void At(Walks& w, int k) const noexcept {
      w.walk = k;
      const std::uint32_t i = std::uint32_t(w.pixel);
      w.u = _mm256_add_epi32(_mm256_set1_epi32(int(std::uint32_t(w.row->u[k]) + i * std::uint32_t(steps_.du[k]))),
                             laneU_[k]);
      w.v = _mm256_add_epi32(_mm256_set1_epi32(int(std::uint32_t(w.row->v[k]) + i * std::uint32_t(steps_.dv[k]))),
                             laneV_[k]);
    }

    const int* base_;
    V rowTexels_, uMask_, vMask_;
    TexelSteps steps_;
    V laneU_[2], laneV_[2], stepU_[2], stepV_[2];
  };
};

}  // namespace

SpanKernel Select(const SpanKind& kind) noexcept { return SelectFor<Isa>(kind); }

GatherKernel SelectGather(const SpanKind& kind) noexcept { return SelectGatherFor<Isa>(kind); }

}  // namespace Orvane::System::Raster::Avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
