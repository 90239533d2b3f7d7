/*
 * Ties a clock's attachment to an object's lifetime: the constructor attaches the mixer and the
 * destructor detaches it.
 */
#include "system/sound/ManualOutput.h"

namespace Orvane::System::Sound {

ManualOutput::ManualOutput(std::shared_ptr<Mixer> mixer, std::shared_ptr<ManualClock> clock)
    : clock_(std::move(clock)) {
  // If Attach throws, the destructor does not run, so the device already on the clock stays
  // attached.
  clock_->Attach(std::move(mixer));
}

ManualOutput::~ManualOutput() { clock_->Detach(); }

}  // namespace Orvane::System::Sound
