/*
 * Answers the DirectSound buffer calls on behalf of the mix itself. Each method runs its body
 * inside Entry, and Fail ends that body with an error code. The state lives in the shared
 * DeviceState: volume, format and frame count are used under the mixer's lock, while the
 * cooperative level is atomic and read without it. Calls that have no meaning for a running mix
 * give a fixed answer.
 */
#include "system/sound/PrimaryBuffer.h"

#include "system/sound/FormatText.h"

namespace Orvane::System::Sound {

using Com::Fail;

PrimaryBuffer::PrimaryBuffer(std::shared_ptr<DeviceState> device, DWORD flags)
    : ComObject("DirectSoundPrimaryBuffer"), device_(std::move(device)), flags_(flags) {}

HRESULT PrimaryBuffer::GetCaps(LPDSBCAPS caps) {
  return Entry("IDirectSoundBuffer::GetCaps", [&] {
    // The caller must fill in dwSize beforehand; a record of another size is refused before
    // anything is written to it.
    if (!caps || caps->dwSize != sizeof(DSBCAPS)) Fail(DSERR_INVALIDPARAM);
    auto lock = device_->mixer.Lock();
    caps->dwFlags = flags_ | DSBCAPS_LOCSOFTWARE;
    // The size follows the recorded format, not the mix: 4410 frames make 17640 bytes at 4 bytes
    // per frame, but 4410 bytes for 8-bit mono.
    caps->dwBufferBytes = kFrames * device_->primaryFormat.blockAlign;
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
  });
}

HRESULT PrimaryBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
  return Entry("IDirectSoundBuffer::GetCurrentPosition", [&] {
    if (!play && !write) Fail(DSERR_INVALIDPARAM);
    auto lock = device_->mixer.Lock();
    const DWORD block = device_->primaryFormat.blockAlign;
    // The cursor is derived from the frames mixed so far, as if they ran round a buffer of
    // kFrames. After 10000 frames it is at frame 1180, which is byte 4720 with 4-byte frames.
    const auto frame = static_cast<DWORD>(device_->mixer.FramesRendered() % kFrames);
    if (play) *play = frame * block;
    // The write cursor is one chunk ahead of the play cursor. The wrap is done in frames before
    // scaling to bytes, so the offset stays inside the buffer and on a frame boundary.
    if (write) *write = (frame + Mixer::kChunkFrames) % kFrames * block;
  });
}

HRESULT PrimaryBuffer::GetFormat(LPWAVEFORMATEX format, DWORD allocated, LPDWORD written) {
  return Entry("IDirectSoundBuffer::GetFormat", [&] {
    // A null format is a size query: it only reports the bytes needed, and so requires `written`.
    if (!format) {
      if (!written) Fail(DSERR_INVALIDPARAM);
      *written = sizeof(WAVEFORMATEX);
      return;
    }
    if (allocated < sizeof(WAVEFORMATEX)) Fail(DSERR_INVALIDPARAM);
    auto lock = device_->mixer.Lock();
    *format = device_->primaryFormat.ToWaveFormat();
    if (written) *written = sizeof(WAVEFORMATEX);
  });
}

HRESULT PrimaryBuffer::GetVolume(LPLONG volume) {
  return Entry("IDirectSoundBuffer::GetVolume", [&] {
    if (!volume) Fail(DSERR_INVALIDPARAM);
    if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) Fail(DSERR_CONTROLUNAVAIL);
    auto lock = device_->mixer.Lock();
    *volume = device_->mixer.MasterVolume();
  });
}

HRESULT PrimaryBuffer::GetPan(LPLONG) {
  return Entry("IDirectSoundBuffer::GetPan", [] { return DSERR_CONTROLUNAVAIL; });
}

HRESULT PrimaryBuffer::GetFrequency(LPDWORD) {
  return Entry("IDirectSoundBuffer::GetFrequency", [] { return DSERR_CONTROLUNAVAIL; });
}

HRESULT PrimaryBuffer::GetStatus(LPDWORD status) {
  return Entry("IDirectSoundBuffer::GetStatus", [&] {
    if (!status) Fail(DSERR_INVALIDPARAM);
    // The mix runs for as long as the device is open.
    *status = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
  });
}

HRESULT PrimaryBuffer::Initialize(LPDIRECTSOUND, LPCDSBUFFERDESC) {
  return Entry("IDirectSoundBuffer::Initialize", [] { return DSERR_ALREADYINITIALIZED; });
}

HRESULT PrimaryBuffer::Lock(DWORD, DWORD, LPVOID* pointer1, LPDWORD bytes1, LPVOID* pointer2, LPDWORD bytes2, DWORD) {
  return Entry("IDirectSoundBuffer::Lock", [&] {
    // The outputs are cleared before either failure, so a caller that ignores the error finds null
    // pointers and zero lengths instead of stale values.
    if (pointer1) *pointer1 = nullptr;
    if (bytes1) *bytes1 = 0;
    if (pointer2) *pointer2 = nullptr;
    if (bytes2) *bytes2 = 0;
    // The DSSCL_* levels are compared by rank. A level of 0, meaning none set yet, fails here too;
    // at the write-primary level the answer changes to DSERR_UNSUPPORTED.
    if (device_->cooperativeLevel.load() < DSSCL_WRITEPRIMARY) Fail(DSERR_PRIOLEVELNEEDED);
    Fail(DSERR_UNSUPPORTED);
  });
}

HRESULT PrimaryBuffer::Play(DWORD, DWORD, DWORD) {
  // Accepted without effect, since the output device drives the mix; the flags are not looked at.
  return Entry("IDirectSoundBuffer::Play", [] {});
}

HRESULT PrimaryBuffer::SetCurrentPosition(DWORD) {
  return Entry("IDirectSoundBuffer::SetCurrentPosition", [] { return DSERR_INVALIDCALL; });
}

HRESULT PrimaryBuffer::SetFormat(LPCWAVEFORMATEX format) {
  // The trace text is made from the caller's own pointer, which may be null; FormatText copes with
  // that.
  return Entry("IDirectSoundBuffer::SetFormat", [&] { return FormatText(format); }, [&] {
    // The level is tested before the format, so below priority level even a null format answers
    // DSERR_PRIOLEVELNEEDED.
    if (device_->cooperativeLevel.load() < DSSCL_PRIORITY) Fail(DSERR_PRIOLEVELNEEDED);
    // Checked into a local first: a refused format leaves the recorded one unchanged, and the lock
    // is held only for the copy.
    PcmFormat checked;
    Com::Check(CheckPcmFormat(format, checked));
    auto lock = device_->mixer.Lock();
    device_->primaryFormat = checked;
  });
}

HRESULT PrimaryBuffer::SetVolume(LONG volume) {
  return Entry("IDirectSoundBuffer::SetVolume", [&] {
    if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) Fail(DSERR_CONTROLUNAVAIL);
    // Out-of-range values are refused, not clamped, and the master volume stays as it was.
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) Fail(DSERR_INVALIDPARAM);
    auto lock = device_->mixer.Lock();
    device_->mixer.SetMasterVolume(volume);
  });
}

HRESULT PrimaryBuffer::SetPan(LONG) {
  return Entry("IDirectSoundBuffer::SetPan", [] { return DSERR_CONTROLUNAVAIL; });
}

HRESULT PrimaryBuffer::SetFrequency(DWORD) {
  return Entry("IDirectSoundBuffer::SetFrequency", [] { return DSERR_CONTROLUNAVAIL; });
}

HRESULT PrimaryBuffer::Stop() {
  // Succeeds without stopping anything: the secondary buffers stay audible and GetStatus still
  // reports playing.
  return Entry("IDirectSoundBuffer::Stop", [] {});
}

HRESULT PrimaryBuffer::Unlock(LPVOID, DWORD, LPVOID, DWORD) {
  // Lock never hands out memory here, so there is nothing to unlock.
  return Entry("IDirectSoundBuffer::Unlock", [] { return DSERR_INVALIDCALL; });
}

HRESULT PrimaryBuffer::Restore() {
  return Entry("IDirectSoundBuffer::Restore", [] {});
}

}  // namespace Orvane::System::Sound
