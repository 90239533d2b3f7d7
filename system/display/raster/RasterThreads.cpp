/*
 * Settles the number of drawing threads: a stored choice above 0 wins, else a figure worked out
 * once and kept.
 */
#include "system/display/raster/RasterThreads.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace Orvane::System::Raster {
namespace {

std::atomic<int> chosen{0};

int FromEnvironment() noexcept {
  const char* text = std::getenv("ORVANE_THREADS");
  if (!text) return 0;
  int value = 0;
  const char* end = text + std::strlen(text);
  const auto [rest, error] = std::from_chars(text, end, value);
  // Only a whole number of 1 or more counts: "4x", "0" or a figure too big for int gives 0,
  // meaning unset.
  if (error != std::errc{} || rest != end || value < 1) return 0;
  return std::min(value, kMaxRasterThreads);
}

int Default() noexcept {
  const int cores = int(std::thread::hardware_concurrency());
  // An unknown core count of 0 becomes 1, and 16 cores give 8.
  return std::clamp(cores - 1, 1, 8);
}

}  // namespace

int RasterThreads() noexcept {
  if (const int n = chosen.load(std::memory_order_relaxed); n > 0) return n;
  static const int kConfigured = [] {
    const int n = FromEnvironment();
    return n > 0 ? n : Default();
  }();
  return kConfigured;
}

void SetRasterThreads(int threads) noexcept {
  chosen.store(threads <= 0 ? 0 : std::min(threads, kMaxRasterThreads), std::memory_order_relaxed);
}

}  // namespace Orvane::System::Raster
