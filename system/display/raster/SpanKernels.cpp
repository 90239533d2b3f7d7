#include "system/display/raster/SpanKernels.h"

#include <hwy/targets.h>

namespace Orvane::System::Raster {

SimdLevel ActiveSimd() noexcept {
#if defined(__x86_64__)
  // The same detection that picks the mixer's code; a test that narrows it
  // (hwy::SetSupportedTargetsForTest) narrows both. Without any x86 target
  // left in it, the plain routines run.
  const std::int64_t targets = hwy::SupportedTargets();
  // The library's AVX3_DL implies both extensions; asking the CPU as well
  // keeps that assumption out of the routines' correctness.
  if ((targets & HWY_AVX3_DL) && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vnni"))
    return SimdLevel::Avx512Dl;
  if (targets & (HWY_AVX3 | HWY_AVX3_DL)) return SimdLevel::Avx512;
  if (targets & HWY_AVX2) return SimdLevel::Avx2;
  if (targets & (HWY_SSE4 | HWY_SSSE3)) return SimdLevel::Sse2;
#endif
  return SimdLevel::Portable;
}

SpanKernel SelectSpanKernel(const SpanKind& kind, SimdLevel level) noexcept {
  switch (level) {
#if defined(__x86_64__)
    case SimdLevel::Avx512Dl: return Avx512Dl::Select(kind);
    case SimdLevel::Avx512: return Avx512::Select(kind);
    case SimdLevel::Avx2: return Avx2::Select(kind);
    case SimdLevel::Sse2: return Sse2::Select(kind);
#endif
    default: return Portable::Select(kind);
  }
}

GatherKernel SelectGatherKernel(const SpanKind& kind, SimdLevel level) noexcept {
  switch (level) {
#if defined(__x86_64__)
    case SimdLevel::Avx512Dl: return Avx512Dl::SelectGather(kind);
    case SimdLevel::Avx512: return Avx512::SelectGather(kind);
    case SimdLevel::Avx2: return Avx2::SelectGather(kind);
    case SimdLevel::Sse2: return Sse2::SelectGather(kind);
#endif
    default: return Portable::SelectGather(kind);
  }
}

}  // namespace Orvane::System::Raster
