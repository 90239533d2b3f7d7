#pragma once
// The contract of every playable sound: play, stop, and a volume on the
// library's scale from 0 (100 dB down) to 1 (full), linear in decibels.
#include "base/Export.h"
#include "base/lifetime/DisposableObject.h"

namespace Orvane {

class ORVANE_API AudioObject : public DisposableObject {
 public:
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual float GetVolume() = 0;
  // Values outside 0..1, and NaN, raise ArgumentOutOfRangeException and
  // change nothing.
  virtual void SetVolume(float value) = 0;

 protected:
  AudioObject() = default;
};

}  // namespace Orvane
