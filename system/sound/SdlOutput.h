#pragma once
// The sound card, through SDL2's audio: whatever driver SDL finds (PipeWire,
// PulseAudio, ALSA, or the one SDL_AUDIODRIVER names). SDL's callback pulls
// the mix in blocks of 256 frames (under 6 ms), which keeps the play cursors
// moving in small steps.
#include <memory>

#include <SDL.h>

#include "system/sound/OutputDevice.h"

namespace Orvane::System::Sound {

class Mixer;

class SdlOutput final : public OutputDevice {
 public:
  // The opened device, or null when SDL finds none. Failing drivers stay
  // quiet: ALSA's complaints about a missing card are not printed.
  static std::unique_ptr<OutputDevice> Open(std::shared_ptr<Mixer> mixer);
  ~SdlOutput() override;

  const char* Name() const noexcept override { return "sdl"; }

 private:
  explicit SdlOutput(std::shared_ptr<Mixer> mixer) : mixer_(std::move(mixer)) {}
  static void SDLCALL Pull(void* self, Uint8* stream, int bytes);

  std::shared_ptr<Mixer> mixer_;
  // Nonzero exactly while the output holds a reference to SDL's audio
  // subsystem and an open device.
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace Orvane::System::Sound
