#pragma once
// The "manual" output device: the mix advances only when a test advances its
// ManualClock.
#include <memory>

#include "system/sound/ManualClock.h"
#include "system/sound/OutputDevice.h"

namespace Orvane::System::Sound {

class ManualOutput final : public OutputDevice {
 public:
  ManualOutput(std::shared_ptr<Mixer> mixer, std::shared_ptr<ManualClock> clock);
  ~ManualOutput() override;
  const char* Name() const noexcept override { return "manual"; }

 private:
  std::shared_ptr<ManualClock> clock_;
};

}  // namespace Orvane::System::Sound
