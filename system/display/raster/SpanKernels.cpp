#include "system/display/raster/SpanKernels.h"

#include <atomic>

namespace Orvane::System::Raster {
namespace {

SimdLevel Detected() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? SimdLevel::Avx2 : SimdLevel::Sse2;
}

std::atomic<SimdLevel>& Limit() noexcept {
  static std::atomic<SimdLevel> limit{SimdLevel::Avx2};
  return limit;
}

}  // namespace

SimdLevel ActiveSimd() noexcept {
  static const SimdLevel detected = Detected();
  const SimdLevel limit = Limit().load(std::memory_order_relaxed);
  return limit < detected ? limit : detected;
}

void LimitSimd(SimdLevel highest) noexcept { Limit().store(highest, std::memory_order_relaxed); }

SpanKernel SelectSpanKernel(bool textured, SpanBlend blend, bool targetHasAlpha) noexcept {
  return ActiveSimd() == SimdLevel::Avx2 ? Avx2::Select(textured, blend, targetHasAlpha)
                                         : Sse2::Select(textured, blend, targetHasAlpha);
}

void GatherTexels(std::uint32_t* out, const std::uint8_t* bits, std::int32_t pitch, std::int32_t u, std::int32_t v,
                  std::int32_t du, std::int32_t dv, int n, std::uint32_t texelOr) noexcept {
  if (ActiveSimd() == SimdLevel::Avx2)
    Avx2::Gather(out, bits, pitch, u, v, du, dv, n, texelOr);
  else
    Sse2::Gather(out, bits, pitch, u, v, du, dv, n, texelOr);
}

}  // namespace Orvane::System::Raster
