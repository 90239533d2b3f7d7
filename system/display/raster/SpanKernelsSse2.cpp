// The sprite span routines for the x86-64 baseline (SSE2): two pixels per
// vector of 16-bit lanes, four per 128-bit load. Built on x86-64 only.
#if defined(__x86_64__)
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "system/display/raster/SpanKernel.h"

namespace Orvane::System::Raster::Sse2 {
namespace {

struct Isa {
  using V = __m128i;
  using Greyer = ArithmeticGreyer<Isa>;
  static constexpr int kPixels = 4;
  static V Zero() noexcept { return _mm_setzero_si128(); }
  static V Load(const void* p) noexcept { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static void Store(void* p, V v) noexcept { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
  static V Or(V a, V b) noexcept { return _mm_or_si128(a, b); }
  static V And(V a, V b) noexcept { return _mm_and_si128(a, b); }
  static V Add16(V a, V b) noexcept { return _mm_add_epi16(a, b); }
  static V Sub16(V a, V b) noexcept { return _mm_sub_epi16(a, b); }
  static V Mul16(V a, V b) noexcept { return _mm_mullo_epi16(a, b); }
  static V MulHi16(V a, V b) noexcept { return _mm_mulhi_epu16(a, b); }
  static V Min16(V a, V b) noexcept { return _mm_min_epi16(a, b); }
  static V Set16(int v) noexcept { return _mm_set1_epi16(short(v)); }
  static V Set32(std::uint32_t v) noexcept { return _mm_set1_epi32(int(v)); }
  static V Pattern16(const std::uint16_t (&c)[4]) noexcept {
    return _mm_set_epi16(short(c[3]), short(c[2]), short(c[1]), short(c[0]), short(c[3]), short(c[2]), short(c[1]),
                         short(c[0]));
  }
  static V UnpackLo8(V a, V z) noexcept { return _mm_unpacklo_epi8(a, z); }
  static V UnpackHi8(V a, V z) noexcept { return _mm_unpackhi_epi8(a, z); }
  static V PackUs16(V a, V b) noexcept { return _mm_packus_epi16(a, b); }
  static V BroadcastAlpha16(V a) noexcept { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
  static V Sub32(V a, V b) noexcept { return _mm_sub_epi32(a, b); }
  // Each pixel's sum of its four lanes' signed products with w, as 32-bit
  // lanes in pixel order (`lo` the first two pixels).
  static V MaddPixels(V lo, V hi, V w) noexcept {
    const V a = _mm_shuffle_epi32(_mm_madd_epi16(lo, w), _MM_SHUFFLE(3, 1, 2, 0));
    const V b = _mm_shuffle_epi32(_mm_madd_epi16(hi, w), _MM_SHUFFLE(3, 1, 2, 0));
    return _mm_add_epi32(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
  }
  static V Add32(V a, V b) noexcept { return _mm_add_epi32(a, b); }
  // Each 32-bit lane: the sum of its two 16-bit lanes' signed products.
  static V Madd16(V a, V b) noexcept { return _mm_madd_epi16(a, b); }
  // (a + b + 1) / 2 in each byte.
  static V Average8(V a, V b) noexcept { return _mm_avg_epu8(a, b); }
  // The high byte of each 16-bit lane.
  static V HighBytes16(V a) noexcept { return _mm_srli_epi16(a, 8); }
  // Signed 32-bit lanes into [low, high].
  static V Clamp32(V a, int low, int high) noexcept {
    const V floor = _mm_set1_epi32(low), ceiling = _mm_set1_epi32(high);
    const V under = _mm_cmpgt_epi32(floor, a);
    a = _mm_or_si128(_mm_andnot_si128(under, a), _mm_and_si128(under, floor));
    const V over = _mm_cmpgt_epi32(a, ceiling);
    return _mm_or_si128(_mm_andnot_si128(over, a), _mm_and_si128(over, ceiling));
  }
  // 32-bit lanes below 256: the value in each of the three low bytes.
  static V Grey3(V g) noexcept { return _mm_or_si128(_mm_or_si128(g, _mm_slli_epi32(g, 8)), _mm_slli_epi32(g, 16)); }
  // Parts of a vector at the end of a span, through a padded copy.
  static V LoadPartial(const void* p, int n) noexcept {
    std::uint32_t padded[kPixels] = {};
    std::memcpy(padded, p, sizeof(std::uint32_t) * unsigned(n));
    return Load(padded);
  }
  static void StorePartial(void* p, V v, int n) noexcept {
    std::uint32_t padded[kPixels];
    Store(padded, v);
    std::memcpy(p, padded, sizeof(std::uint32_t) * unsigned(n));
  }
  // Four R5G6B5 pixels, each in the four 16-bit lanes of its pixel.
  static void Spread565(const void* p, V& lo, V& hi) noexcept {
    const V pixels = _mm_loadl_epi64(static_cast<const __m128i*>(p));
    const V twice = _mm_unpacklo_epi16(pixels, pixels);
    lo = _mm_unpacklo_epi32(twice, twice);
    hi = _mm_unpackhi_epi32(twice, twice);
  }
  static void Spread565Partial(const void* p, int n, V& lo, V& hi) noexcept {
    std::uint16_t padded[kPixels] = {};
    std::memcpy(padded, p, sizeof(std::uint16_t) * unsigned(n));
    Spread565(padded, lo, hi);
  }
  // 32-bit lanes below 0x10000 as 16-bit values in the low half.
  static V PackLow16(V v) noexcept {
    // Sign-extended, the signed pack keeps them.
    v = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
    return _mm_packs_epi32(v, v);
  }
  static void Store565(void* p, V v) noexcept { _mm_storel_epi64(static_cast<__m128i*>(p), v); }
  static void Store565Partial(void* p, V v, int n) noexcept {
    std::uint16_t padded[8];
    Store(padded, v);
    std::memcpy(p, padded, sizeof(std::uint16_t) * unsigned(n));
  }
  static bool AllAlphaZero(V pixels) noexcept {
    const V alpha = _mm_and_si128(pixels, _mm_set1_epi32(int(0xFF000000u)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF;
  }
  static bool AllAlphaFull(V pixels) noexcept {
    const V mask = _mm_set1_epi32(int(0xFF000000u));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(pixels, mask), mask)) == 0xFFFF;
  }

  // Texels read one at a time, four pixels a step.
  class Gatherer {
   public:
    // The next pixel of a row and where the walks start.
    struct Walks {
      const GatherRow* row;
      int pixel;
    };

    Gatherer(const TexelSource& source, const TexelSteps& steps) noexcept : source_(source), steps_(steps) {}

    Walks Start(const GatherRow& row) const noexcept { return Walks{&row, 0}; }

    // The texels of the next `count` (at most four) pixels by one walk, or
    // (walk < 0) by the first before lane `split` and the second from
    // there; lanes past `count` are zero.
    V Fetch(Walks& w, int walk, int split, int count) const noexcept {
      std::uint32_t texels[kPixels] = {};
      for (int lane = 0; lane < count; ++lane) {
        const int k = walk >= 0 ? walk : lane < split ? 0 : 1;
        const std::uint32_t i = std::uint32_t(w.pixel + lane);
        const std::uint32_t u = std::uint32_t(w.row->u[k]) + i * std::uint32_t(steps_.du[k]);
        const std::uint32_t v = std::uint32_t(w.row->v[k]) + i * std::uint32_t(steps_.dv[k]);
        const int x = (std::int32_t(u) >> 16) & source_.uMask, y = (std::int32_t(v) >> 16) & source_.vMask;
        std::memcpy(&texels[lane], source_.bits + std::ptrdiff_t(y) * source_.pitch + std::ptrdiff_t(x) * 4, 4);
      }
      w.pixel += kPixels;
      return Load(texels);
    }

   private:
    TexelSource source_;
    TexelSteps steps_;
  };
};

}  // namespace

SpanKernel Select(const SpanKind& kind) noexcept { return SelectFor<Isa>(kind); }

GatherKernel SelectGather(const SpanKind& kind) noexcept { return SelectGatherFor<Isa>(kind); }

}  // namespace Orvane::System::Raster::Sse2
#endif
