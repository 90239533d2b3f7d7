/*
 * Checks the conversion between reference time, in 100 ns ticks, and music time, 768 units a
 * quarter note, in both directions. A TempoClock starts at 1536 units a second, and each
 * ChangeTempo sets a new slope from a given music time on. The tests fix the rounding, the
 * behaviour at the integer limits and the join between tempos.
 */
#include "system/music/TempoClock.h"

#include <gtest/gtest.h>

#include <limits>

namespace Orvane::System::Music {
namespace {

constexpr std::int64_t kSecond = 10'000'000;
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();

TEST(TempoClock, StartsAtOneHundredTwentyPerMinute) {
  TempoClock clock;
  struct Case {
    std::int64_t reference;
    std::int64_t music;
  };
  // 768 units a quarter, two quarters a second.
  for (auto [reference, music] : {Case{0, 0}, Case{kSecond, 1536}, Case{kSecond / 2, 768}, Case{-kSecond, -1536},
                                  Case{1, 0}, Case{-1, -1}, Case{kSecond * 3600, 1536 * 3600}}) {
    // MusicAt rounds down, not towards zero, so one tick before the start is already unit -1.
    EXPECT_EQ(clock.MusicAt(reference), music) << reference;
  }
  EXPECT_EQ(clock.ReferenceAt(1536), kSecond);
  EXPECT_EQ(clock.ReferenceAt(1), 6511);  // 6510.4 ticks, rounded up
  // Rounding up makes this round trip hold: 6510 ticks would give 0.99994, which rounds down to 0.
  EXPECT_EQ(clock.MusicAt(clock.ReferenceAt(1)), 1);
}

TEST(TempoClock, SaturatesAtTheLimits) {
  TempoClock clock;
  EXPECT_EQ(TempoClock::SaturateToMusicTime(clock.MusicAt(kI64Max)), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(TempoClock::SaturateToMusicTime(clock.MusicAt(kI64Min)), std::numeric_limits<std::int32_t>::min());
  // Just past the 32-bit range of music time.
  std::int64_t beyond = (std::int64_t{1} << 31) * kSecond / 1536 + kSecond;
  EXPECT_EQ(TempoClock::SaturateToMusicTime(clock.MusicAt(beyond)), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(TempoClock::SaturateToMusicTime(clock.MusicAt(-beyond)), std::numeric_limits<std::int32_t>::min());
  clock.ChangeTempo(1536, 1'000'000);
  // The distance from the change at one second no longer fits in 64 bits here, and the limit
  // itself is expected, not a wrapped value.
  EXPECT_EQ(clock.MusicAt(kI64Min), kI64Min);
  EXPECT_EQ(clock.ReferenceAt(kI64Max), kI64Max);
}

TEST(TempoClock, TempoChangesBendTheLineAtTheirPoint) {
  TempoClock clock;
  clock.ChangeTempo(1536, 1'000'000);  // after one second, 60 per minute
  EXPECT_EQ(clock.MusicAt(kSecond), 1536);
  EXPECT_EQ(clock.MusicAt(2 * kSecond), 1536 + 768);
  EXPECT_EQ(clock.ReferenceAt(1536 + 768 * 3), 4 * kSecond);
  // The point is in music time: 2304 units is reached at two seconds under the earlier tempos.
  // From there 3072 units pass each second, so a quarter second adds 768.
  clock.ChangeTempo(1536 + 768, 250'000);  // 240 per minute from there
  EXPECT_EQ(clock.MusicAt(2 * kSecond + kSecond / 4), 1536 + 2 * 768);
  clock.ChangeTempo(0, 0);  // no tempo: ignored
  EXPECT_EQ(clock.MicrosecondsPerQuarter(), 250'000u);
}

}  // namespace
}  // namespace Orvane::System::Music
