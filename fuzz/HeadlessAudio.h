#pragma once
// The one audio device of a fuzz target's process: on an off-screen form,
// its mix driven by a manual clock so that every input plays the same way
// whatever the machine's load. Made once, at start-up, and kept.
#include <cstddef>
#include <cstdlib>
#include <memory>

#include "host/Form.h"
#include "orvane/audio/AudioDevice.h"
#include "system/sound/ManualClock.h"
#include "system/sound/OutputSettings.h"

class HeadlessAudio {
 public:
  static HeadlessAudio& Instance() {
    static HeadlessAudio* audio = new HeadlessAudio;
    return *audio;
  }

  Orvane::AudioDevice& Device() { return *device_; }
  // Mixes `frames` frames now, on this thread, as a sound card would take them.
  void Mix(std::size_t frames) { clock_->Advance(frames); }

 private:
  HeadlessAudio() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    clock_ = std::make_shared<Orvane::System::Sound::ManualClock>();
    Orvane::System::Sound::OutputSettings::Choose(Orvane::System::Sound::OutputChoice::Manual(clock_));
    form_ = std::make_unique<Orvane::Form>("fuzz");
    device_ = std::make_unique<Orvane::AudioDevice>(*form_);
  }

  std::shared_ptr<Orvane::System::Sound::ManualClock> clock_;
  std::unique_ptr<Orvane::Form> form_;
  std::unique_ptr<Orvane::AudioDevice> device_;
};
