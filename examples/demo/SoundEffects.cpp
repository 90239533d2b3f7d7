/*
 * Maps game events to three sounds and keeps two volumes, one set on the device and one on each
 * sound. Both move in whole steps and are stored here, where the getters read them.
 */
#include "SoundEffects.h"

#include <algorithm>
#include <cmath>

#include "Assets.h"

namespace Demo {

using namespace Orvane;

namespace {

constexpr std::int32_t kMultiplex = 4;

// Whole steps, so that repeated presses land on the same values.
float Stepped(float volume, int steps) {
  // From 0.9, one step up gives 18 + 1 = 19, so 0.95. From 1.0 it gives 21, so 1.05, which the
  // clamp brings back to 1.
  const float stepped = std::round(volume / SoundEffects::kVolumeStep + static_cast<float>(steps));
  return std::clamp(stepped * SoundEffects::kVolumeStep, 0.0f, 1.0f);
}

}  // namespace

SoundEffects::SoundEffects(Form& form, const Assets& assets) : device_(std::make_unique<AudioDevice>(form)) {
  laser_ = std::make_shared<OneShotSound>(*device_, assets.Path("laser.wav"), kMultiplex);
  explosion_ = std::make_shared<OneShotSound>(*device_, assets.Path("explosion.wav"), kMultiplex);
  pickup_ = std::make_shared<OneShotSound>(*device_, assets.Path("pickup.wav"), kMultiplex);
  // Zero steps keep the starting volume but hand it to the sounds just loaded.
  ChangeEffectsVolume(0);
}

SoundEffects::~SoundEffects() {
  for (const auto& sound : {laser_, explosion_, pickup_})
    if (sound) sound->Dispose();
  // Comes after the sounds, which were created on this device.
  device_->Dispose();
}

void SoundEffects::Play(EventKind kind) {
  switch (kind) {
    case EventKind::Shot:
      laser_->Play();
      break;
    case EventKind::Explosion:
    // A hit on the ship shares the explosion sound.
    case EventKind::ShipHit:
      explosion_->Play();
      break;
    case EventKind::Pickup:
      pickup_->Play();
      break;
  }
}

void SoundEffects::ChangeMasterVolume(int steps) {
  master_ = Stepped(master_, steps);
  device_->SetVolume(master_);
}

void SoundEffects::ChangeEffectsVolume(int steps) {
  effects_ = Stepped(effects_, steps);
  for (const auto& sound : {laser_, explosion_, pickup_}) sound->SetVolume(effects_);
}

}  // namespace Demo
