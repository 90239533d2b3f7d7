#pragma once
// What a DirectSound device shares with its buffers: the mixer, the
// cooperative level and the primary format. Buffers hold it, not the device
// object, so a buffer that outlives its device stays safe: its calls still
// answer, but nothing consumes the mix any more.
#include <atomic>

#include "system/sound/Mixer.h"
#include "system/sound/PcmFormat.h"

namespace Orvane::System::Sound {

struct DeviceState {
  Mixer mixer;
  std::atomic<DWORD> cooperativeLevel{0};  // DSSCL_*, 0 before SetCooperativeLevel
  PcmFormat primaryFormat;                 // guarded by mixer.Lock()
};

}  // namespace Orvane::System::Sound
