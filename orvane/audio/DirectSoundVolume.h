#pragma once
// The library's volume scale on DirectSound buffers. A volume v in [0, 1]
// is the attenuation trunc(v * 10000) - 10000 in hundredths of a decibel:
// 1 is no attenuation, 0.5 is 50 dB down, 0 is DSBVOLUME_MIN (100 dB down).
// For the library's own use only.
#include "orvane/audio/platform/DirectSound.h"

namespace Orvane {

// Raises ArgumentOutOfRangeException ("value") for values below 0, above 1
// or NaN, before touching the buffer; raises the status exception when the
// buffer refuses the volume.
void SetDirectSoundBufferVolume(IDirectSoundBuffer* dsb, float value);

// The buffer's volume mapped back onto 0..1.
float GetDirectSoundBufferVolume(IDirectSoundBuffer* dsb);

}  // namespace Orvane
