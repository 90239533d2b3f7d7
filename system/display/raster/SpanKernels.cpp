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

SpanKernel SelectSpanKernel(bool textured, SpanBlend blend, bool targetHasAlpha, bool addend) noexcept {
  return ActiveSimd() == SimdLevel::Avx2 ? Avx2::Select(textured, blend, targetHasAlpha, addend)
                                         : Sse2::Select(textured, blend, targetHasAlpha, addend);
}

GatherKernel SelectGatherKernel(SpanBlend blend, bool targetHasAlpha, bool addend) noexcept {
  return ActiveSimd() == SimdLevel::Avx2 ? Avx2::SelectGather(blend, targetHasAlpha, addend)
                                         : Sse2::SelectGather(blend, targetHasAlpha, addend);
}

}  // namespace Orvane::System::Raster
