#include "orvane/audio/DirectSoundVolume.h"

#include <cmath>

#include "base/lifetime/Exceptions.h"

namespace Orvane {

void SetDirectSoundBufferVolume(IDirectSoundBuffer* dsb, float value) {
  // Written so that NaN fails the test too.
  if (!(value >= 0.0f && value <= 1.0f))
    throw ArgumentOutOfRangeException("value", value, "Volume can be 0 to 1.");
  if (!dsb) throw ArgumentNullException("dsb");
  // In double precision the product is exact; a float product would turn
  // 0.9f (0.89999997...) into 9000 and so give -1000 instead of -1001.
  const auto volume = static_cast<LONG>(std::trunc(static_cast<double>(value) * 10000.0)) - 10000;
  ThrowExceptionForHR(dsb->SetVolume(volume));
}

float GetDirectSoundBufferVolume(IDirectSoundBuffer* dsb) {
  if (!dsb) throw ArgumentNullException("dsb");
  LONG volume = 0;
  ThrowExceptionForHR(dsb->GetVolume(&volume));
  return static_cast<float>(volume + 10000) * 0.0001f;
}

}  // namespace Orvane
