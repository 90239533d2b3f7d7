/*
 * Collects interleaved stereo samples, two per frame, under a mutex; readers get a copy that later
 * appends cannot change.
 */
#include "system/sound/Recording.h"

namespace Orvane::System::Sound {

void Recording::Append(const std::int16_t* samples, std::size_t frames) {
  std::lock_guard lock(mutex_);
  samples_.insert(samples_.end(), samples, samples + 2 * frames);
}

std::vector<std::int16_t> Recording::Samples() const {
  std::lock_guard lock(mutex_);
  return samples_;
}

}  // namespace Orvane::System::Sound
