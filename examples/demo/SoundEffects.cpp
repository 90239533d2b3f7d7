#include "SoundEffects.h"

#include <algorithm>
#include <cmath>

#include "Assets.h"

namespace Demo {

using namespace Orvane;

namespace {

constexpr std::int32_t Multiplex = 4;

// Whole steps, so that repeated presses land on the same values.
float Stepped(float volume, int steps) {
  const float stepped = std::round(volume / SoundEffects::VolumeStep + static_cast<float>(steps));
  return std::clamp(stepped * SoundEffects::VolumeStep, 0.0f, 1.0f);
}

}  // namespace

SoundEffects::SoundEffects(Form& form, const Assets& assets) : device(std::make_unique<AudioDevice>(form)) {
  laser = std::make_shared<OneShotSound>(*device, assets.Path("laser.wav"), Multiplex);
  explosion = std::make_shared<OneShotSound>(*device, assets.Path("explosion.wav"), Multiplex);
  pickup = std::make_shared<OneShotSound>(*device, assets.Path("pickup.wav"), Multiplex);
  ChangeEffectsVolume(0);
}

SoundEffects::~SoundEffects() {
  for (const auto& sound : {laser, explosion, pickup})
    if (sound) sound->Dispose();
  device->Dispose();
}

void SoundEffects::Play(EventKind kind) {
  switch (kind) {
    case EventKind::Shot:
      laser->Play();
      break;
    case EventKind::Explosion:
    case EventKind::ShipHit:
      explosion->Play();
      break;
    case EventKind::Pickup:
      pickup->Play();
      break;
  }
}

void SoundEffects::ChangeMasterVolume(int steps) {
  master = Stepped(master, steps);
  device->SetVolume(master);
}

void SoundEffects::ChangeEffectsVolume(int steps) {
  effects = Stepped(effects, steps);
  for (const auto& sound : {laser, explosion, pickup}) sound->SetVolume(effects);
}

}  // namespace Demo
