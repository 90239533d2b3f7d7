#pragma once
// A clock that a test advances by hand: each Advance mixes exactly that many
// frames, now, on the calling thread, once the buffer producers have caught
// up. The "manual" output device attaches the
// mixer of the DirectSound object that opens it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "system/sound/WavWriter.h"

namespace Orvane::System::Sound {

class Mixer;

class ManualClock {
 public:
  ManualClock();
  // Also writes every frame it mixes to a WAV file at `wavPath`, as it goes.
  // Throws std::runtime_error when the file cannot be created.
  explicit ManualClock(const std::string& wavPath);
  ~ManualClock();

  // The frames just mixed, interleaved stereo. While no device is attached
  // (none opened yet, or its DirectSound object is gone) the output is silence.
  std::vector<std::int16_t> Advance(std::size_t frames);

  bool Attached() const;

  // For the manual output device. One device at a time: a second Attach
  // throws std::logic_error.
  void Attach(std::shared_ptr<Mixer> mixer);
  void Detach() noexcept;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<Mixer> mixer_;
  std::unique_ptr<WavWriter> wav_;
};

}  // namespace Orvane::System::Sound
