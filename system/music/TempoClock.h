#pragma once
// Converts between reference time (100 ns ticks) and music time (768 a
// quarter note) at the current tempo: a straight line through the point where
// the tempo last changed. Results saturate instead of overflowing.
#include <cstdint>

#include "system/music/MidiSequence.h"

namespace Orvane::System::Music {

class TempoClock {
 public:
  // Music time at a reference time, rounded down.
  std::int64_t MusicAt(std::int64_t referenceTime) const noexcept;
  // The first reference time whose music time reaches musicTime.
  std::int64_t ReferenceAt(std::int64_t musicTime) const noexcept;

  // From musicTime on, a quarter note lasts microsecondsPerQuarter.
  void ChangeTempo(std::int64_t musicTime, std::uint32_t microsecondsPerQuarter) noexcept;
  std::uint32_t MicrosecondsPerQuarter() const noexcept { return perQuarter_; }

  static std::int32_t SaturateToMusicTime(std::int64_t value) noexcept;

 private:
  std::int64_t anchorReference_ = 0;
  std::int64_t anchorMusic_ = 0;
  std::uint32_t perQuarter_ = kDefaultMicrosecondsPerQuarter;
};

}  // namespace Orvane::System::Music
