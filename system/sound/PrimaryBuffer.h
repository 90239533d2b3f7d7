#pragma once
// The primary buffer: the mix itself. Its volume is the master volume that
// the mixer applies to the sum of the secondary buffers; its format (set in
// priority mode) is recorded, while the mix stays 44.1 kHz 16-bit stereo.
// Its samples cannot be written.
#include <memory>

#include "orvane/audio/platform/DirectSound.h"
#include "system/com/ObjectBase.h"
#include "system/sound/DeviceState.h"

namespace Orvane::System::Sound {

class PrimaryBuffer final : public Com::ComObject<IDirectSoundBuffer> {
 public:
  PrimaryBuffer(std::shared_ptr<DeviceState> device, DWORD flags);

  HRESULT GetCaps(LPDSBCAPS pDSBufferCaps) override;
  HRESULT GetCurrentPosition(LPDWORD pdwCurrentPlayCursor, LPDWORD pdwCurrentWriteCursor) override;
  HRESULT GetFormat(LPWAVEFORMATEX pwfxFormat, DWORD dwSizeAllocated, LPDWORD pdwSizeWritten) override;
  HRESULT GetVolume(LPLONG plVolume) override;
  HRESULT GetPan(LPLONG plPan) override;
  HRESULT GetFrequency(LPDWORD pdwFrequency) override;
  HRESULT GetStatus(LPDWORD pdwStatus) override;
  HRESULT Initialize(LPDIRECTSOUND pDirectSound, LPCDSBUFFERDESC pcDSBufferDesc) override;
  HRESULT Lock(DWORD dwOffset, DWORD dwBytes, LPVOID* ppvAudioPtr1, LPDWORD pdwAudioBytes1, LPVOID* ppvAudioPtr2,
               LPDWORD pdwAudioBytes2, DWORD dwFlags) override;
  HRESULT Play(DWORD dwReserved1, DWORD dwPriority, DWORD dwFlags) override;
  HRESULT SetCurrentPosition(DWORD dwNewPosition) override;
  HRESULT SetFormat(LPCWAVEFORMATEX pcfxFormat) override;
  HRESULT SetVolume(LONG lVolume) override;
  HRESULT SetPan(LONG lPan) override;
  HRESULT SetFrequency(DWORD dwFrequency) override;
  HRESULT Stop() override;
  HRESULT Unlock(LPVOID pvAudioPtr1, DWORD dwAudioBytes1, LPVOID pvAudioPtr2, DWORD dwAudioBytes2) override;
  HRESULT Restore() override;

  // The nominal length of the primary buffer, a tenth of a second of the mix.
  static constexpr DWORD kFrames = Mixer::kRate / 10;

 private:
  std::shared_ptr<DeviceState> device_;
  const DWORD flags_;
};

}  // namespace Orvane::System::Sound
