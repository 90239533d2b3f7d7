#pragma once
// The lanes of the AVX-512 (F, BW, DQ, VL) span routines: sixteen pixels
// per 512-bit load, eight per vector of 16-bit lanes, masked ends of spans.
// Included after a target switch that enables at least those extensions,
// by each file that builds routines on them. Internal to each such file:
// files built for different extensions must not share these functions.
#include <immintrin.h>

#include <cstdint>

namespace Orvane::System::Raster {
namespace {

struct Avx512Lanes {
  using V = __m512i;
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
  // Some of a vector's pixels, any of them: where a partial load or store
  // takes a count of pixels from the first, it takes these as well.
  struct LaneMask {
    __mmask16 bits;
  };
  static __mmask16 Live(int n) noexcept { return __mmask16((1u << n) - 1); }
  static __mmask16 Live(LaneMask m) noexcept { return m.bits; }
  static bool None(LaneMask m) noexcept { return m.bits == 0; }
  // Parts of a vector at the end of a span; lanes past n are not touched.
  template <class Count>
  static V LoadPartial(const void* p, Count n) noexcept {
    return _mm512_maskz_loadu_epi32(Live(n), p);
  }
  template <class Count>
  static void StorePartial(void* p, V v, Count n) noexcept {
    _mm512_mask_storeu_epi32(p, Live(n), v);
  }
  static bool AllAlphaZero(V pixels) noexcept { return _mm512_test_epi32_mask(pixels, Set32(0xFF000000u)) == 0; }
  // Opaque pixels are those at or above 0xFF000000.
  static bool AllAlphaFull(V pixels) noexcept {
    return _mm512_cmpge_epu32_mask(pixels, Set32(0xFF000000u)) == 0xFFFF;
  }
  // The same of the first n pixels.
  template <class Count>
  static bool AllAlphaFull(V pixels, Count n) noexcept {
    return _mm512_mask_cmpge_epu32_mask(Live(n), pixels, Set32(0xFF000000u)) == Live(n);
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
  // (a + b + 1) / 2 in each byte.
  static V Average8(V a, V b) noexcept { return _mm512_avg_epu8(a, b); }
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
    Spread565(_mm256_loadu_si256(static_cast<const __m256i*>(p)), lo, hi);
  }
  // A masked load: a copy to a padded buffer would stall the load that
  // reads it back, as the stores cannot forward to it.
  template <class Count>
  static void Spread565Partial(const void* p, Count n, V& lo, V& hi) noexcept {
    Spread565(_mm256_maskz_loadu_epi16(Live(n), p), lo, hi);
  }
  static void Spread565(__m256i loaded, V& lo, V& hi) noexcept {
    const V quarters =
        _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3), _mm512_zextsi256_si512(loaded));
    lo = _mm512_shuffle_epi8(quarters, EachQuarter(_mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3)));
    hi = _mm512_shuffle_epi8(quarters, EachQuarter(_mm_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7)));
  }
  // 32-bit lanes below 0x10000 as 16-bit values in the low half.
  static V PackLow16(V v) noexcept { return _mm512_zextsi256_si512(_mm512_cvtepi32_epi16(v)); }
  static void Store565(void* p, V v) noexcept { _mm256_storeu_si256(static_cast<__m256i*>(p), _mm512_castsi512_si256(v)); }
  template <class Count>
  static void Store565Partial(void* p, V v, Count n) noexcept {
    _mm256_mask_storeu_epi16(p, Live(n), _mm512_castsi512_si256(v));
  }

  // Blends sixteen colours onto R5G6B5 pixels with one factor for all of
  // them, a channel of a pixel per 16-bit lane: blue and red in the halves
  // of one vector, green in a 256-bit one, so no lane idles and no field is
  // cut out of a target pixel by hand (a permute reads only an index's low
  // bits). Each channel is round((s * f + widened(d) * (255 - f)) / 255)
  // narrowed with rounding, as the routines' own Widen565 and Narrow565 do
  // it; the target's part, 128 for the rounding included, comes from a
  // table of its 32 (green: 64) values, made once a span.
  class Fader565 {
   public:
    // f: the colours' factor (0..255).
    explicit Fader565(int f) noexcept
        : factor_(_mm512_set1_epi16(short(f))),
          // Each pixel's low 16-bit lane (green, blue) to the first half,
          // its high one (alpha, red) to the second.
          words_(_mm512_setr_epi32(0x20000, 0x60004, 0xA0008, 0xE000C, 0x120010, 0x160014, 0x1A0018, 0x1E001C,
                                   0x30001, 0x70005, 0xB0009, 0xF000D, 0x130011, 0x170015, 0x1B0019, 0x1F001D)),
          low_(_mm512_set1_epi16(0xFF)),
          // Blue is the low five bits of a pixel, red those of the pixel >> 11.
          fields_(_mm512_inserti64x4(_mm512_setzero_si512(), _mm256_set1_epi16(11), 1)),
          divide_(_mm512_set1_epi16(257)),
          // For every channel c, round(c * 31 / 255) is (c * 3984 + 2^14) >> 15
          // and round(c * 63 / 255) is (c * 8095 + 2^14) >> 15: one rounded
          // high-half multiply each.
          five_(_mm512_set1_epi16(3984)), six_(_mm256_set1_epi16(8095)) {
      const __m512i values = _mm512_setr_epi32(0x10000, 0x30002, 0x50004, 0x70006, 0x90008, 0xB000A, 0xD000C,
                                               0xF000E, 0x110010, 0x130012, 0x150014, 0x170016, 0x190018, 0x1B001A,
                                               0x1D001C, 0x1F001E);
      const __m512i inverse = _mm512_set1_epi16(short(255 - f)), round = _mm512_set1_epi16(128);
      auto part = [&](__m512i widened) { return _mm512_add_epi16(_mm512_mullo_epi16(widened, inverse), round); };
      fives_ = part(_mm512_or_si512(_mm512_slli_epi16(values, 3), _mm512_srli_epi16(values, 2)));
      const __m512i upper = _mm512_add_epi16(values, _mm512_set1_epi16(32));
      sixesLow_ = part(_mm512_or_si512(_mm512_slli_epi16(values, 2), _mm512_srli_epi16(values, 4)));
      sixesHigh_ = part(_mm512_or_si512(_mm512_slli_epi16(upper, 2), _mm512_srli_epi16(upper, 4)));
      // Knowing their values, GCC rebuilds the constants from scalars in
      // every block instead of keeping them in registers; hidden, they stay.
      asm("" : "+v"(factor_), "+v"(words_), "+v"(low_), "+v"(fields_), "+v"(divide_), "+v"(five_), "+v"(six_));
    }

    // colours: sixteen 32-bit pixels (their alpha unused); Whole: sixteen
    // target pixels, otherwise the first `count`.
    template <bool Whole, class Count>
    __attribute__((always_inline)) inline void Store(std::uint8_t* dst, V colours, Count count) const noexcept {
      const V words = _mm512_permutexvar_epi16(words_, colours);
      const V blueRed = _mm512_and_si512(words, low_);
      const __m256i green = _mm256_srli_epi16(_mm512_castsi512_si256(words), 8);

      const V target = _mm512_broadcast_i64x4(Whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst))
                                                    : _mm256_maskz_loadu_epi16(Live(count), dst));
      const V targetBlueRed = _mm512_permutexvar_epi16(_mm512_srlv_epi16(target, fields_), fives_);
      // Green is the low six bits of the pixel >> 5.
      const __m512i greenIndex = _mm512_castsi256_si512(_mm256_srli_epi16(_mm512_castsi512_si256(target), 5));
      const __m256i targetGreen = _mm512_castsi512_si256(_mm512_permutex2var_epi16(sixesLow_, greenIndex, sixesHigh_));

      const V fiveBits = _mm512_mulhrs_epi16(
          _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(blueRed, factor_), targetBlueRed), divide_), five_);
      const __m256i sixBits = _mm256_mulhrs_epi16(
          _mm256_mulhi_epu16(
              _mm256_add_epi16(_mm256_mullo_epi16(green, _mm512_castsi512_si256(factor_)), targetGreen),
              _mm512_castsi512_si256(divide_)),
          six_);

      const __m256i packed = _mm256_ternarylogic_epi32(_mm256_slli_epi16(_mm512_extracti64x4_epi64(fiveBits, 1), 11),
                                                       _mm256_slli_epi16(sixBits, 5), _mm512_castsi512_si256(fiveBits),
                                                       0xFE);
      if constexpr (Whole)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), packed);
      else
        _mm256_mask_storeu_epi16(dst, Live(count), packed);
    }

   private:
    V factor_, words_, low_, fields_, divide_, five_;
    __m256i six_;
    V fives_, sixesLow_, sixesHigh_;
  };
};

}  // namespace
}  // namespace Orvane::System::Raster
