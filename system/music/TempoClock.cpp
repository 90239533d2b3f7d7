/*
 * Converts along a straight line given by an anchor pair and a tempo. MusicAt and ReferenceAt take
 * the distance from the anchor, scale it and add the other anchor, with helpers that clamp to the
 * 64-bit range at each step. ChangeTempo moves the anchor, after which earlier times are converted
 * at the new tempo too.
 */
#include "system/music/TempoClock.h"

#include <algorithm>
#include <limits>

namespace Orvane::System::Music {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// The sign a saturated result takes.
std::int64_t Saturated(bool negative) noexcept { return negative ? kMin : kMax; }

std::int64_t AddSaturating(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t sum;
  // A sum overflows only when both terms have the same sign, so the sign of b is enough.
  if (__builtin_add_overflow(a, b, &sum)) return Saturated(b < 0);
  return sum;
}

// delta * numerator / denominator (denominator > 0), rounded down or up.
std::int64_t Scale(std::int64_t delta, std::int64_t numerator, std::int64_t denominator, bool roundUp) noexcept {
  std::int64_t product;
  // The numerators passed in are positive, so the product has the sign of delta.
  if (__builtin_mul_overflow(delta, numerator, &product)) return Saturated(delta < 0);
  std::int64_t quotient = product / denominator;
  std::int64_t remainder = product % denominator;
  // Division truncates toward zero, so only one direction needs correcting: -7 / 2 gives -3, which
  // becomes -4 rounding down and stays -3 rounding up.
  if (remainder != 0) {
    if (!roundUp && product < 0) --quotient;
    if (roundUp && product > 0) ++quotient;
  }
  return quotient;
}

std::int64_t Difference(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t delta;
  // Overflow needs opposite signs; a positive b means the result fell below the range.
  if (__builtin_sub_overflow(a, b, &delta)) return Saturated(b > 0);
  return delta;
}

}  // namespace

// A quarter note is perQuarter microseconds, 10 * perQuarter reference ticks,
// and kPulsesPerQuarter music-time units.
std::int64_t TempoClock::MusicAt(std::int64_t referenceTime) const noexcept {
  std::int64_t delta = Difference(referenceTime, anchorReference_);
  if (delta == kMax || delta == kMin) return delta;
  return AddSaturating(anchorMusic_, Scale(delta, kPulsesPerQuarter, std::int64_t{perQuarter_} * 10, false));
}

std::int64_t TempoClock::ReferenceAt(std::int64_t musicTime) const noexcept {
  std::int64_t delta = Difference(musicTime, anchorMusic_);
  if (delta == kMax || delta == kMin) return delta;
  // Rounding up makes this the inverse of MusicAt. At 500000 microseconds, one unit is 5000000 /
  // 768 = 6510.4 ticks; 6511 converts back to 1, but 6510 to 0.
  return AddSaturating(anchorReference_, Scale(delta, std::int64_t{perQuarter_} * 10, kPulsesPerQuarter, true));
}

void TempoClock::ChangeTempo(std::int64_t musicTime, std::uint32_t microsecondsPerQuarter) noexcept {
  if (microsecondsPerQuarter == 0) return;
  // This must come first, as it still needs the old anchor and tempo. It keeps the line unbroken
  // at musicTime.
  anchorReference_ = ReferenceAt(musicTime);
  anchorMusic_ = musicTime;
  perQuarter_ = microsecondsPerQuarter;
}

std::int32_t TempoClock::SaturateToMusicTime(std::int64_t value) noexcept {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace Orvane::System::Music
