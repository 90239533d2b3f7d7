#pragma once
// For tests that drive the platform under the library's objects: the
// interfaces a surface object or an audio device holds, without adding a
// count. Games never need these; they are not part of the library's own
// headers.
#include "orvane/audio/AudioDevice.h"
#include "orvane/audio/platform/DirectMusic.h"
#include "orvane/audio/platform/DirectSound.h"
#include "orvane/graphics/GraphicObject.h"
#include "orvane/graphics/platform/DirectDraw7.h"

namespace Orvane {

struct PlatformAccess {
  // Raises ObjectDisposedException once the surface has been released.
  static IDirectDrawSurface7* Surface(const GraphicObject& object) { return object.GetDDSurface(); }

  // Null after the device's disposal.
  static IDirectSound* DirectSound(const AudioDevice& device) noexcept { return device.GetDirectSound(); }
  static IDirectSoundBuffer* MusicBuffer(const AudioDevice& device) noexcept {
    return device.GetDirectMusicSoundBuffer();
  }
  static IDirectMusicPerformance* Performance(const AudioDevice& device) noexcept {
    return device.GetDirectMusicPerformance();
  }
  static IDirectMusicLoader* Loader(const AudioDevice& device) noexcept { return device.GetDirectMusicLoader(); }
};

}  // namespace Orvane
