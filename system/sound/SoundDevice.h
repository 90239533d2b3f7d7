#pragma once
// The DirectSound object: opens an output device for the default sound
// device at Initialize (which one, OutputSettings decides), and makes the
// primary and secondary buffers that the mixer plays into it. Releasing it
// closes the output; buffers still held stay valid but fall silent.
#include <memory>
#include <mutex>

#include "orvane/audio/platform/DirectSound.h"
#include "system/com/ObjectBase.h"
#include "system/sound/DeviceState.h"
#include "system/sound/OutputDevice.h"

namespace Orvane::System::Sound {

class SoundDevice final : public Com::ComObject<IDirectSound> {
 public:
  SoundDevice() : ComObject("DirectSound") {}

  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC pcDSBufferDesc, LPDIRECTSOUNDBUFFER* ppDSBuffer,
                            LPUNKNOWN pUnkOuter) override;
  HRESULT GetCaps(LPDSCAPS pDSCaps) override;
  HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER pDSBufferOriginal,
                               LPDIRECTSOUNDBUFFER* ppDSBufferDuplicate) override;
  HRESULT SetCooperativeLevel(HWND hwnd, DWORD dwLevel) override;
  HRESULT Compact() override;
  HRESULT GetSpeakerConfig(LPDWORD pdwSpeakerConfig) override;
  HRESULT SetSpeakerConfig(DWORD dwSpeakerConfig) override;
  HRESULT Initialize(LPCGUID pcGuidDevice) override;

  // The version tags DSBUFFERDESC.dwSize may carry: the first form (without
  // guid3DAlgorithm) and the current one.
  static constexpr DWORD kBufferDescSizeFirst = 20;
  static constexpr DWORD kBufferDescSize = 36;

 protected:
  void ReleaseResources() noexcept override;

 private:
  // The shared state once initialised; fails DSERR_UNINITIALIZED before.
  std::shared_ptr<DeviceState> State();

  std::mutex mutex_;
  std::shared_ptr<DeviceState> state_;
  std::unique_ptr<OutputDevice> output_;
  DWORD speakerConfig_ = DSSPEAKER_STEREO;
};

}  // namespace Orvane::System::Sound
