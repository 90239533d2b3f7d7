// The sprite span routines for AVX2: four pixels per vector of 16-bit
// lanes, eight per 256-bit load, and gathered texel fetches. Everything
// below the target switch is compiled for AVX2 and only reached when the
// running CPU has it.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "system/display/raster/SpanKernels.h"

#pragma GCC push_options
#pragma GCC target("avx2")

#include "system/display/raster/SpanKernel.h"

namespace Orvane::System::Raster::Avx2 {
namespace {

struct Isa {
  using V = __m256i;
  static constexpr int kPixels = 8;
  static V Zero() noexcept { return _mm256_setzero_si256(); }
  static V Load(const std::uint32_t* p) noexcept { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(std::uint32_t* p, V v) noexcept { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static V Or(V a, V b) noexcept { return _mm256_or_si256(a, b); }
  static V Add16(V a, V b) noexcept { return _mm256_add_epi16(a, b); }
  static V Sub16(V a, V b) noexcept { return _mm256_sub_epi16(a, b); }
  static V Mul16(V a, V b) noexcept { return _mm256_mullo_epi16(a, b); }
  static V MulHi16(V a, V b) noexcept { return _mm256_mulhi_epu16(a, b); }
  static V Min16(V a, V b) noexcept { return _mm256_min_epi16(a, b); }
  static V Srl8(V a) noexcept { return _mm256_srli_epi16(a, 8); }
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
  static V LoadPartial(const std::uint32_t* p, int n) noexcept {
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), Live(n));
  }
  static void StorePartial(std::uint32_t* p, V v, int n) noexcept {
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), Live(n), v);
  }
  static bool AllAlphaZero(V pixels) noexcept {
    return _mm256_testz_si256(pixels, _mm256_set1_epi32(int(0xFF000000u))) != 0;
  }
  static bool AllAlphaFull(V pixels) noexcept {
    const V mask = _mm256_set1_epi32(int(0xFF000000u));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(pixels, mask), mask)) == -1;
  }
};

}  // namespace

SpanKernel Select(bool textured, SpanBlend blend, bool targetHasAlpha, bool addend) noexcept {
  return SelectFor<Isa>(textured, blend, targetHasAlpha, addend);
}

void Gather(std::uint32_t* out, const TexelLine& line, int n) noexcept {
  const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i du8 = _mm256_set1_epi32(int(std::uint32_t(line.du) * 8u));
  const __m256i dv8 = _mm256_set1_epi32(int(std::uint32_t(line.dv) * 8u));
  __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(line.u), _mm256_mullo_epi32(step, _mm256_set1_epi32(line.du)));
  __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(line.v), _mm256_mullo_epi32(step, _mm256_set1_epi32(line.dv)));
  const __m256i rowTexels = _mm256_set1_epi32(line.pitch / 4);
  const __m256i uMask = _mm256_set1_epi32(line.uMask), vMask = _mm256_set1_epi32(line.vMask);
  const __m256i orMask = _mm256_set1_epi32(int(line.texelOr));
  const int* base = reinterpret_cast<const int*>(line.bits);
  for (int i = 0; i < n; i += 8) {
    const __m256i x = _mm256_and_si256(_mm256_srai_epi32(uu, 16), uMask);
    const __m256i y = _mm256_and_si256(_mm256_srai_epi32(vv, 16), vMask);
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(y, rowTexels), x);
    const int rest = n - i;
    if (rest >= 8) {
      const __m256i texels = _mm256_i32gather_epi32(base, index, 4);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(texels, orMask));
    } else {
      // Lanes past the end read nothing.
      const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(rest), step);
      const __m256i texels = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, index, live, 4);
      _mm256_maskstore_epi32(reinterpret_cast<int*>(out + i), live, _mm256_or_si256(texels, orMask));
    }
    uu = _mm256_add_epi32(uu, du8);
    vv = _mm256_add_epi32(vv, dv8);
  }
}

}  // namespace Orvane::System::Raster::Avx2

#pragma GCC pop_options
