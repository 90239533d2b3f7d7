#pragma once
// The table of output devices, by name, and the choice among them.
#include <memory>

#include "system/sound/OutputDevice.h"
#include "system/sound/OutputSettings.h"

namespace Orvane::System::Sound {

class Mixer;

class OutputDevices {
 public:
  // Opens the device `choice` names for `mixer`, or, by default, SDL2 with a
  // quiet fall-back. Null when a named device cannot be opened (unknown
  // name, no SDL device, a manual choice without a clock or whose clock is
  // taken).
  static std::unique_ptr<OutputDevice> Open(const std::shared_ptr<Mixer>& mixer, const OutputChoice& choice);
};

}  // namespace Orvane::System::Sound
