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
  static V BroadcastAlpha16(V a) noexcept { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xFF), 0xFF); }
  static bool AllAlphaZero(V pixels) noexcept {
    return _mm256_testz_si256(pixels, _mm256_set1_epi32(int(0xFF000000u))) != 0;
  }
  static bool AllAlphaFull(V pixels) noexcept {
    const V mask = _mm256_set1_epi32(int(0xFF000000u));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(pixels, mask), mask)) == -1;
  }
};

}  // namespace

SpanKernel Select(bool textured, SpanBlend blend, bool targetHasAlpha) noexcept {
  return SelectFor<Isa>(textured, blend, targetHasAlpha);
}

void Gather(std::uint32_t* out, const std::uint8_t* bits, std::int32_t pitch, std::int32_t u, std::int32_t v,
            std::int32_t du, std::int32_t dv, int n, std::uint32_t texelOr) noexcept {
  const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i vdu = _mm256_set1_epi32(du), vdv = _mm256_set1_epi32(dv);
  const __m256i du8 = _mm256_set1_epi32(int(std::uint32_t(du) * 8u)), dv8 = _mm256_set1_epi32(int(std::uint32_t(dv) * 8u));
  __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(step, vdu));
  __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(step, vdv));
  const __m256i rowTexels = _mm256_set1_epi32(pitch / 4);
  const __m256i orMask = _mm256_set1_epi32(int(texelOr));
  const int* base = reinterpret_cast<const int*>(bits);
  int i = 0;
  if (pitch % 4 == 0) {
    for (; i + 8 <= n; i += 8) {
      const __m256i index =
          _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(vv, 16), rowTexels), _mm256_srai_epi32(uu, 16));
      const __m256i texels = _mm256_i32gather_epi32(base, index, 4);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(texels, orMask));
      uu = _mm256_add_epi32(uu, du8);
      vv = _mm256_add_epi32(vv, dv8);
    }
  }
  const std::uint32_t advanced = std::uint32_t(i);
  Sse2::Gather(out + i, bits, pitch, std::int32_t(std::uint32_t(u) + std::uint32_t(du) * advanced),
               std::int32_t(std::uint32_t(v) + std::uint32_t(dv) * advanced), du, dv, n - i, texelOr);
}

}  // namespace Orvane::System::Raster::Avx2

#pragma GCC pop_options
