/*
 * Renders chunk by chunk: the float accumulator is cleared, the playing voices are added to it,
 * and the sum is converted to 16-bit samples with the master gain. The mixer's mutex is held for a
 * whole chunk and released between chunks, which is when voices can be added or removed and
 * settings changed.
 */
#include "system/sound/Mixer.h"

#include <algorithm>

namespace Orvane::System::Sound {

Mixer::Mixer() : mix_{}, source_{} { voices_.reserve(64); }

void Mixer::Add(Voice* voice) {
  std::lock_guard lock(mutex_);
  voices_.push_back(voice);
}

void Mixer::Remove(Voice* voice) noexcept {
  std::lock_guard lock(mutex_);
  voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void Mixer::SetMasterVolume(LONG volume) noexcept {
  masterVolume_ = volume;
  masterGain_ = GainOf(volume);
}

void Mixer::Render(std::int16_t* out, std::size_t frames) noexcept {
  while (frames > 0) {
    // The scratch arrays hold kChunkFrames frames, so n must not exceed that; the last chunk may
    // be shorter.
    const std::size_t n = std::min(frames, kChunkFrames);
    RenderChunk(out, n);
    out += 2 * n;
    frames -= n;
  }
}

void Mixer::RenderChunk(std::int16_t* out, std::size_t frames) noexcept {
  std::lock_guard lock(mutex_);
  std::fill_n(mix_, 2 * frames, 0.0f);
  // Many voices' samples are more streams than the processor follows by
  // itself: each voice's frames are asked for a few voices ahead.
  constexpr std::size_t kAhead = 4;
  const std::size_t count = voices_.size();
  // Primes the first kAhead voices, which the look-ahead in the loop below starts too late to
  // reach.
  for (std::size_t i = 0; i < std::min(kAhead, count); ++i) PrefetchSource(*voices_[i], frames);
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) PrefetchSource(*voices_[i + kAhead], frames);
    Voice& voice = *voices_[i];
    if (!voice.playing) continue;
    // Lock order is the mixer's mutex, then the sample mutex. Code that holds a sample mutex while
    // asking for the mixer's could deadlock with this.
    std::lock_guard samples(voice.memory->mutex);
    MixVoice(voice, mix_, frames, source_);
  }
  StoreMix(mix_, masterGain_, out, 2 * frames);
  framesRendered_ += frames;
}

}  // namespace Orvane::System::Sound
