/*
 * Mixes on demand, on the caller's thread: Advance lets the producers catch up, renders from the
 * attached mixer and appends the result to the WAV file if there is one. Attach, Detach and the
 * render share one mutex, so a mixer cannot be detached halfway through an Advance.
 */
#include "system/sound/ManualClock.h"

#include <cstdio>
#include <stdexcept>

#include "system/sound/BufferProducers.h"
#include "system/sound/Mixer.h"

namespace Orvane::System::Sound {

ManualClock::ManualClock() = default;

ManualClock::ManualClock(const std::string& wavPath) : wav_(std::make_unique<WavWriter>(wavPath, 2, Mixer::kRate)) {}

ManualClock::~ManualClock() = default;

std::vector<std::int16_t> ManualClock::Advance(std::size_t frames) {
  // Two samples per frame, zeroed here, so without a mixer the result is silence and still goes to
  // the WAV file.
  std::vector<std::int16_t> out(2 * frames);
  // Runs before Render so that what the producers supply is in this mix, and before mutex_ is
  // taken, so the clock is not locked meanwhile.
  BufferProducers::CatchUpAll();
  std::lock_guard lock(mutex_);
  if (mixer_) mixer_->Render(out.data(), frames);
  if (wav_) wav_->Append(out.data(), frames);
  return out;
}

bool ManualClock::Attached() const {
  std::lock_guard lock(mutex_);
  return mixer_ != nullptr;
}

void ManualClock::Attach(std::shared_ptr<Mixer> mixer) {
  std::lock_guard lock(mutex_);
  if (mixer_) throw std::logic_error("the manual clock already drives a device");
  mixer_ = std::move(mixer);
}

// The device is gone: what it mixed is on disk, complete, from now on.
void ManualClock::Detach() noexcept {
  std::lock_guard lock(mutex_);
  mixer_.reset();
  if (!wav_) return;
  try {
    wav_->Flush();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sound capture: %s\n", e.what());
    wav_.reset();
  }
}

}  // namespace Orvane::System::Sound
