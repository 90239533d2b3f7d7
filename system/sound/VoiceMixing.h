#pragma once
// The inner loops of the mixer: one voice resampled to the output rate by
// linear interpolation and added, at its gains, into a chunk of the mix.
// Vector code (Highway), chosen for the running CPU.
#include <cstddef>

#include "system/sound/Voice.h"

namespace Orvane::System::Sound {

// Source frames one chunk of output can need at the highest rate, with the
// frame that follows the last; room too for the vector loads past the frames
// a chunk needs at the lower rates.
inline constexpr std::size_t kMaxChunkFrames = 220;
inline constexpr std::size_t kSourceScratchFrames = 512;
static_assert((kMaxChunkFrames * (std::uint64_t{DSBFREQUENCY_MAX} << 32) / 44100 >> 32) + 3 <= kSourceScratchFrames);

// The linear gain of an attenuation in hundredths of a decibel:
// 10^(hundredths / 2000).
float GainOf(LONG hundredthsOfDecibel) noexcept;

// Sets the voice's left and right gains from its volume and pan.
void UpdateGains(Voice& voice) noexcept;

// Source frames per output frame for a source rate, in 32.32 fixed point.
std::uint64_t StepFor(DWORD sourceRate, DWORD outputRate) noexcept;

// Adds `count` (at most kMaxChunkFrames) output frames of a playing voice
// into `mix` (interleaved left/right floats on the 16-bit scale) and
// advances its position. Output frame j takes the source at position +
// j*step, interpolated between the two frames around it; past the last frame
// comes frame 0 for a looping voice and silence for a one-shot one. A
// one-shot voice that reaches its end stops there and rewinds to 0.
// `scratch` holds 2 * kSourceScratchFrames floats. The caller holds the
// memory's mutex.
void MixVoice(Voice& voice, float* mix, std::size_t count, float* scratch) noexcept;

// Asks the memory for the source frames the next MixVoice of `count`
// frames will read, so that they arrive while other voices are mixed. The
// samples themselves are not read; the caller holds the mixer's lock.
void PrefetchSource(const Voice& voice, std::size_t count) noexcept;

// Scales the mix by `gain`, rounds half away from zero and saturates it to
// 16 bits: `samples` values from `mix` into `out`.
void StoreMix(const float* mix, float gain, std::int16_t* out, std::size_t samples) noexcept;

}  // namespace Orvane::System::Sound
