#pragma once
// The PCM layouts a sound buffer may hold, checked once when a buffer is made
// or a format set, so the mixer never meets a frame size or rate of zero.
#include <cstdint>

#include "orvane/audio/platform/DirectSound.h"

namespace Orvane::System::Sound {

struct PcmFormat {
  std::uint16_t channels = 2;        // 1 or 2
  std::uint16_t bitsPerSample = 16;  // 8 (unsigned) or 16 (signed)
  std::uint32_t samplesPerSec = 44100;
  std::uint16_t blockAlign = 4;      // bytes per frame

  // The record a caller would pass for this format.
  WAVEFORMATEX ToWaveFormat() const noexcept;
};

// Checks a caller's format. A record that contradicts itself (no channels,
// no rate, a frame size or byte rate that does not follow from the other
// fields) answers DSERR_INVALIDPARAM; a consistent one the mixer cannot play
// (not PCM, other sample widths, more than two channels, a rate outside
// DSBFREQUENCY_MIN..MAX) answers DSERR_BADFORMAT; a null record
// DSERR_INVALIDPARAM.
HRESULT CheckPcmFormat(const WAVEFORMATEX* format, PcmFormat& out) noexcept;

}  // namespace Orvane::System::Sound
