#pragma once
// The game's sound: one audio device for the form, and the three effects
// loaded from WAV files, each with four buffers so that quick shots and
// explosions overlap instead of cutting each other off. Volumes are on the
// library's scale (0 to 1, linear in decibels): the master volume is the
// device's, the effects volume is set on every effect.
#include <memory>
#include <string>

#include "Game.h"
#include "host/Form.h"
#include "orvane/audio/AudioDevice.h"
#include "orvane/audio/OneShotSound.h"

namespace Demo {

class Assets;

class SoundEffects {
 public:
  // One volume step: 5 dB.
  static constexpr float kVolumeStep = 0.05f;

  SoundEffects(Orvane::Form& form, const Assets& assets);
  ~SoundEffects();
  SoundEffects(const SoundEffects&) = delete;
  SoundEffects& operator=(const SoundEffects&) = delete;

  // The effect that goes with a game event.
  void Play(EventKind kind);

  // Moves a volume by `steps` volume steps, within 0 to 1.
  void ChangeMasterVolume(int steps);
  void ChangeEffectsVolume(int steps);
  float MasterVolume() const noexcept { return master_; }
  // The device the game's music plays on too.
  Orvane::AudioDevice& Device() noexcept { return *device_; }
  float EffectsVolume() const noexcept { return effects_; }

 private:
  std::unique_ptr<Orvane::AudioDevice> device_;
  std::shared_ptr<Orvane::OneShotSound> laser_;
  std::shared_ptr<Orvane::OneShotSound> explosion_;
  std::shared_ptr<Orvane::OneShotSound> pickup_;
  float master_ = 1.0f;
  float effects_ = 0.9f;
};

}  // namespace Demo
