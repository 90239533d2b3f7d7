#pragma once
// A signed span of time in 100-nanosecond ticks.
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/Export.h"

namespace Orvane {

class ORVANE_API TimeSpan {
 public:
  // NOLINTBEGIN(readability-identifier-naming): the host's own names
  static constexpr std::int64_t TicksPerMillisecond = 10'000;
  static constexpr std::int64_t TicksPerSecond = 10'000'000;
  // NOLINTEND(readability-identifier-naming)

  constexpr TimeSpan() noexcept = default;
  constexpr explicit TimeSpan(std::int64_t ticks) noexcept : ticks_(ticks) {}

  static constexpr TimeSpan FromTicks(std::int64_t ticks) noexcept { return TimeSpan(ticks); }
  // Rounded to the nearest millisecond, as the host's own TimeSpan does;
  // values beyond the range saturate, NaN gives zero.
  static TimeSpan FromMilliseconds(double ms) noexcept { return FromScaled(ms, TicksPerMillisecond); }
  static TimeSpan FromSeconds(double s) noexcept { return FromScaled(s * 1000.0, TicksPerMillisecond); }

  constexpr std::int64_t Ticks() const noexcept { return ticks_; }
  constexpr double TotalSeconds() const noexcept { return static_cast<double>(ticks_) / TicksPerSecond; }
  constexpr double TotalMilliseconds() const noexcept {
    return static_cast<double>(ticks_) / TicksPerMillisecond;
  }

  static const TimeSpan Zero;  // NOLINT(readability-identifier-naming): the host's own name
  friend constexpr auto operator<=>(TimeSpan, TimeSpan) noexcept = default;

 private:
  static TimeSpan FromScaled(double ms, std::int64_t scale) noexcept {
    if (std::isnan(ms)) return TimeSpan();
    double rounded = std::round(ms) * static_cast<double>(scale);
    if (rounded >= 9.2e18) return TimeSpan(std::numeric_limits<std::int64_t>::max());
    if (rounded <= -9.2e18) return TimeSpan(std::numeric_limits<std::int64_t>::min());
    return TimeSpan(static_cast<std::int64_t>(rounded));
  }
  std::int64_t ticks_ = 0;
};

inline constexpr TimeSpan TimeSpan::Zero{};

}  // namespace Orvane
