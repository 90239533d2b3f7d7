#pragma once
// What the mixer knows of one secondary buffer: its samples, where it plays
// and how loud. Every field is guarded by the owning Mixer's mutex; the
// samples by their own (SampleMemory::mutex).
#include <cstdint>
#include <memory>

#include "system/sound/PcmFormat.h"
#include "system/sound/SampleMemory.h"

namespace Orvane::System::Sound {

// Positions and steps count source frames in 32.32 fixed point.
inline constexpr std::uint64_t kFrameOne = std::uint64_t{1} << 32;

struct Voice {
  std::shared_ptr<SampleMemory> memory;
  PcmFormat format;
  std::uint32_t frames = 0;  // whole frames in the memory; a trailing partial frame never plays

  std::uint64_t position = 0;  // below frames * kFrameOne
  DWORD frequency = 0;         // source frames per second
  std::uint64_t step = 0;      // source frames per output frame
  bool playing = false;
  bool looping = false;

  LONG volume = DSBVOLUME_MAX;  // hundredths of a decibel
  LONG pan = DSBPAN_CENTER;
  float gainLeft = 1.0f;  // from volume and pan
  float gainRight = 1.0f;

  DWORD PlayCursorBytes() const noexcept {
    return static_cast<DWORD>(position >> 32) * format.blockAlign;
  }
};

}  // namespace Orvane::System::Sound
