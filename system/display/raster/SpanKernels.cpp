#include "system/display/raster/SpanKernels.h"

#include <hwy/targets.h>

#include <atomic>

namespace Orvane::System::Raster {

namespace {

SimdLevel ReadSimd() noexcept {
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

#if defined(__x86_64__)
// The level the CPU itself gave, once read (-1: not yet).
std::atomic<int> cpuLevel{-1};
#endif

}  // namespace

SimdLevel ActiveSimd() noexcept {
#if defined(__x86_64__)
  // The CPU's answer holds for the process, and asking it is slow (under a
  // hypervisor each question traps). The vector library forgets its choice
  // of targets whenever they change (a test's override, DisableTargets) and
  // makes it again when it reads the CPU: while that choice stands, the
  // level read last from the CPU stands too. Under an override the library
  // answers without asking the CPU, and leaves its choice unmade.
  const hwy::ChosenTarget& chosen = hwy::GetChosenTarget();
  const int known = cpuLevel.load(std::memory_order_relaxed);
  if (known >= 0 && chosen.IsInitialized()) return SimdLevel(known);
  const SimdLevel level = ReadSimd();
  cpuLevel.store(chosen.IsInitialized() ? int(level) : -1, std::memory_order_relaxed);
  return level;
#else
  return ReadSimd();
#endif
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

QuadKernel SelectQuadKernel(const SpanKind& kind, SimdLevel level) noexcept {
#if defined(__x86_64__)
  // Finding pixels by their edges pays where a vector's lanes can be left
  // out of its loads and stores, one by one.
  if (level == SimdLevel::Avx512 || level == SimdLevel::Avx512Dl) return Avx512::SelectQuad(kind);
#endif
  (void)kind, (void)level;
  return nullptr;
}

}  // namespace Orvane::System::Raster
