#pragma once
// The software mixer of one DirectSound device. It holds the voices of the
// device's secondary buffers and renders, on request of the output device,
// 44.1 kHz 16-bit stereo: every playing voice resampled and scaled by its
// gains, summed, scaled by the master (primary buffer) volume, saturated.
//
// Rendering goes in chunks of kChunkFrames (5 ms); the voices' play cursors
// move at the end of each chunk, so a client polling a cursor sees it
// advance in steps of at most one chunk. All voice state is guarded by
// Lock(); Render takes it per chunk, never allocates and never waits on
// anything but that mutex and the voices' sample mutexes.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "system/sound/Voice.h"
#include "system/sound/VoiceMixing.h"

namespace Orvane::System::Sound {

class Mixer {
 public:
  static constexpr DWORD kRate = 44100;
  static constexpr std::size_t kChunkFrames = kMaxChunkFrames;

  Mixer();

  // The mutex guarding every Voice added here and the master volume.
  std::unique_lock<std::mutex> Lock() const { return std::unique_lock(mutex_); }

  // Voices come and go on the host's threads. After Remove returns, the
  // mixer never touches the voice again (a released buffer is silent at once).
  void Add(Voice* voice);
  void Remove(Voice* voice) noexcept;

  // Master volume in hundredths of a decibel; the caller holds Lock().
  void SetMasterVolume(LONG volume) noexcept;
  LONG MasterVolume() const noexcept { return masterVolume_; }

  // Renders `frames` interleaved stereo frames into `out`.
  void Render(std::int16_t* out, std::size_t frames) noexcept;

  // Frames rendered so far; the caller holds Lock().
  std::uint64_t FramesRendered() const noexcept { return framesRendered_; }

 private:
  void RenderChunk(std::int16_t* out, std::size_t frames) noexcept;

  mutable std::mutex mutex_;
  std::vector<Voice*> voices_;
  LONG masterVolume_ = DSBVOLUME_MAX;
  float masterGain_ = 1.0f;
  std::uint64_t framesRendered_ = 0;
  alignas(64) float mix_[2 * kChunkFrames];
  alignas(64) float source_[2 * kSourceScratchFrames];
};

}  // namespace Orvane::System::Sound
