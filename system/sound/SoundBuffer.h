#pragma once
// A secondary buffer: PCM samples of one format that the mixer plays, once
// or looping, at the buffer's own volume, pan and frequency. Duplicates share
// the sample memory and have their own position, state and volume.
//
// Lock hands out a staging copy of the region; Unlock commits the bytes
// written into the shared samples under their mutex, so the mixer and the
// writer never touch the same bytes at once. Every state change goes under
// the mixer's lock; the buffer may be used from several threads at once.
// Release silences it at once.
#include <memory>
#include <mutex>
#include <vector>

#include "orvane/audio/platform/DirectSound.h"
#include "system/com/ObjectBase.h"
#include "system/sound/DeviceState.h"
#include "system/sound/Voice.h"

namespace Orvane::System::Sound {

class SoundBuffer final : public Com::ComObject<IDirectSoundBuffer> {
 public:
  // A new buffer of `bytes` silent bytes.
  SoundBuffer(std::shared_ptr<DeviceState> device, DWORD flags, const PcmFormat& format, DWORD bytes);
  // A duplicate of `original`: the same samples, format, flags, volume, pan
  // and frequency; stopped at position 0.
  explicit SoundBuffer(const SoundBuffer& original);

  const DeviceState* Device() const noexcept { return device_.get(); }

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

 protected:
  void ReleaseResources() noexcept override;

 private:
  // Where a client may write safely: a mixing chunk ahead of the play cursor.
  DWORD WriteCursorBytes() const noexcept;
  void RequireControl(DWORD flag) const;

  std::shared_ptr<DeviceState> device_;
  const DWORD flags_;
  Voice voice_;  // guarded by device_->mixer.Lock()

  // The outstanding lock, if any.
  std::mutex lockMutex_;
  bool locked_ = false;
  DWORD lockOffset_ = 0;
  DWORD lockBytes1_ = 0;
  DWORD lockBytes2_ = 0;
  std::vector<unsigned char> staging_;
};

}  // namespace Orvane::System::Sound
