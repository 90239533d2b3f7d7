/*
 * Plays PCM samples through one Voice, which the constructors register with the device's mixer and
 * ReleaseResources takes out again. Setters check their arguments, then change the voice under the
 * mixer's lock, so mixing on another thread sees a whole change or none. Sample data takes a
 * separate path: Lock copies a region into staging_, the client edits that copy, and Unlock writes
 * it back under the sample memory's own mutex. The checks rely on Fail not returning.
 */
#include "system/sound/SoundBuffer.h"

#include <algorithm>
#include <cstring>

#include "system/sound/VoiceMixing.h"

namespace Orvane::System::Sound {

using Com::Fail;

SoundBuffer::SoundBuffer(std::shared_ptr<DeviceState> device, DWORD flags, const PcmFormat& format, DWORD bytes)
    : ComObject("DirectSoundBuffer"), device_(std::move(device)), flags_(flags) {
  // Unsigned 8-bit samples are centred on 128, so silence is 0x80 there and 0 for 16 bits.
  voice_.memory = std::make_shared<SampleMemory>(bytes, format.bitsPerSample == 8 ? 0x80 : 0x00);
  voice_.format = format;
  // Rounds down: 1002 bytes at 4 bytes a frame give 250 frames, and the last 2 bytes never play.
  // blockAlign is a divisor, so the format must be checked beforehand.
  voice_.frames = bytes / format.blockAlign;
  voice_.frequency = format.samplesPerSec;
  voice_.step = StepFor(format.samplesPerSec, Mixer::kRate);
  UpdateGains(voice_);
  // Last, because the mixer may read the voice from its own thread as soon as it is added.
  device_->mixer.Add(&voice_);
}

SoundBuffer::SoundBuffer(const SoundBuffer& original)
    : ComObject("DirectSoundBuffer"), device_(original.device_), flags_(original.flags_) {
  {
    // The original may be playing, with the mixer moving its position. Copying the voice copies
    // the pointer to the samples, so both buffers sound the same memory.
    auto lock = device_->mixer.Lock();
    voice_ = original.voice_;
  }
  // No lock is needed yet: the mixer learns of this voice only at Add.
  voice_.position = 0;
  voice_.playing = false;
  voice_.looping = false;
  device_->mixer.Add(&voice_);
}

// The mixer holds the address of a member, so the voice must leave it before this object is
// destroyed.
void SoundBuffer::ReleaseResources() noexcept { device_->mixer.Remove(&voice_); }

void SoundBuffer::RequireControl(DWORD flag) const {
  if ((flags_ & flag) == 0) Fail(DSERR_CONTROLUNAVAIL);
}

// The caller holds the mixer's lock. The cursor wraps at the last whole frame: 1000 frames of 4
// bytes span 4000, so a play cursor at 3900 and a lead of 50 frames give 4100 % 4000 = 100. A
// stopped buffer has both cursors in one place.
DWORD SoundBuffer::WriteCursorBytes() const noexcept {
  const DWORD play = voice_.PlayCursorBytes();
  if (!voice_.playing) return play;
  const std::uint64_t aheadFrames = ((Mixer::kChunkFrames * voice_.step) >> 32) + 1;
  const std::uint64_t span = std::uint64_t{voice_.frames} * voice_.format.blockAlign;
  return static_cast<DWORD>((play + aheadFrames * voice_.format.blockAlign) % span);
}

HRESULT SoundBuffer::GetCaps(LPDSBCAPS caps) {
  return Entry("IDirectSoundBuffer::GetCaps", [&] {
    if (!caps || caps->dwSize != sizeof(DSBCAPS)) Fail(DSERR_INVALIDPARAM);
    caps->dwFlags = (flags_ & ~DSBCAPS_LOCDEFER) | DSBCAPS_LOCSOFTWARE;
    caps->dwBufferBytes = static_cast<DWORD>(voice_.memory->Size());
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
  });
}

HRESULT SoundBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
  return Entry("IDirectSoundBuffer::GetCurrentPosition", [&] {
    if (!play && !write) Fail(DSERR_INVALIDPARAM);
    auto lock = device_->mixer.Lock();
    const DWORD writeCursor = WriteCursorBytes();
    // Without GETCURRENTPOSITION2 the play cursor is reported where the
    // write cursor is, as older drivers did.
    const DWORD playCursor = (flags_ & DSBCAPS_GETCURRENTPOSITION2) ? voice_.PlayCursorBytes() : writeCursor;
    if (play) *play = playCursor;
    if (write) *write = writeCursor;
  });
}

HRESULT SoundBuffer::GetFormat(LPWAVEFORMATEX format, DWORD allocated, LPDWORD written) {
  return Entry("IDirectSoundBuffer::GetFormat", [&] {
    if (!format) {
      if (!written) Fail(DSERR_INVALIDPARAM);
      *written = sizeof(WAVEFORMATEX);
      return;
    }
    if (allocated < sizeof(WAVEFORMATEX)) Fail(DSERR_INVALIDPARAM);
    *format = voice_.format.ToWaveFormat();
    if (written) *written = sizeof(WAVEFORMATEX);
  });
}

HRESULT SoundBuffer::GetVolume(LPLONG volume) {
  return Entry("IDirectSoundBuffer::GetVolume", [&] {
    if (!volume) Fail(DSERR_INVALIDPARAM);
    RequireControl(DSBCAPS_CTRLVOLUME);
    auto lock = device_->mixer.Lock();
    *volume = voice_.volume;
  });
}

HRESULT SoundBuffer::GetPan(LPLONG pan) {
  return Entry("IDirectSoundBuffer::GetPan", [&] {
    if (!pan) Fail(DSERR_INVALIDPARAM);
    RequireControl(DSBCAPS_CTRLPAN);
    auto lock = device_->mixer.Lock();
    *pan = voice_.pan;
  });
}

HRESULT SoundBuffer::GetFrequency(LPDWORD frequency) {
  return Entry("IDirectSoundBuffer::GetFrequency", [&] {
    if (!frequency) Fail(DSERR_INVALIDPARAM);
    RequireControl(DSBCAPS_CTRLFREQUENCY);
    auto lock = device_->mixer.Lock();
    *frequency = voice_.frequency;
  });
}

HRESULT SoundBuffer::GetStatus(LPDWORD status) {
  return Entry("IDirectSoundBuffer::GetStatus", [&] {
    if (!status) Fail(DSERR_INVALIDPARAM);
    auto lock = device_->mixer.Lock();
    DWORD s = 0;
    if (voice_.playing) s |= DSBSTATUS_PLAYING | (voice_.looping ? DSBSTATUS_LOOPING : 0);
    if (flags_ & DSBCAPS_LOCDEFER) s |= DSBSTATUS_LOCSOFTWARE;
    *status = s;
  });
}

HRESULT SoundBuffer::Initialize(LPDIRECTSOUND, LPCDSBUFFERDESC) {
  return Entry("IDirectSoundBuffer::Initialize", [] { return DSERR_ALREADYINITIALIZED; });
}

HRESULT SoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* pointer1, LPDWORD bytes1, LPVOID* pointer2,
                          LPDWORD bytes2, DWORD flags) {
  return Entry("IDirectSoundBuffer::Lock", [&] {
    if (!pointer1 || !bytes1) Fail(DSERR_INVALIDPARAM);
    *pointer1 = nullptr;
    *bytes1 = 0;
    if (pointer2) *pointer2 = nullptr;
    if (bytes2) *bytes2 = 0;
    const DWORD size = static_cast<DWORD>(voice_.memory->Size());
    // The mixer's lock is let go at the end of this block, before lockMutex_ is taken, so the two
    // are not held together.
    if (flags & DSBLOCK_FROMWRITECURSOR) {
      auto lock = device_->mixer.Lock();
      offset = WriteCursorBytes();
    }
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) Fail(DSERR_INVALIDPARAM);
    // A region past the end wraps to the start: in a 1000-byte buffer, 300 bytes from offset 900
    // become 100 at the end and 200 at the beginning.
    const DWORD first = std::min(bytes, size - offset);
    const DWORD second = bytes - first;
    if (second > 0 && (!pointer2 || !bytes2)) Fail(DSERR_INVALIDPARAM);

    std::lock_guard lock(lockMutex_);
    // One lock at a time: a second resize could move staging_ and leave the client's pointers
    // dangling.
    if (locked_) Fail(DSERR_INVALIDCALL);
    staging_.resize(bytes);
    {
      std::lock_guard samples(voice_.memory->mutex);
      // Filled with the current samples, so bytes the client leaves alone go back as they were at
      // Lock.
      std::memcpy(staging_.data(), voice_.memory->Bytes() + offset, first);
      std::memcpy(staging_.data() + first, voice_.memory->Bytes(), second);
    }
    locked_ = true;
    lockOffset_ = offset;
    lockBytes1_ = first;
    lockBytes2_ = second;
    *pointer1 = staging_.data();
    *bytes1 = first;
    if (second > 0) {
      *pointer2 = staging_.data() + first;
      *bytes2 = second;
    }
  });
}

HRESULT SoundBuffer::Unlock(LPVOID pointer1, DWORD bytes1, LPVOID pointer2, DWORD bytes2) {
  return Entry("IDirectSoundBuffer::Unlock", [&] {
    std::lock_guard lock(lockMutex_);
    // Unlock takes just the pointers that Lock gave out, though with smaller sizes if less was
    // written. A refused call leaves the lock in place, to be tried again.
    if (!locked_ || pointer1 != staging_.data() || bytes1 > lockBytes1_) Fail(DSERR_INVALIDPARAM);
    const bool secondGiven = pointer2 != nullptr;
    if (secondGiven && (lockBytes2_ == 0 || pointer2 != staging_.data() + lockBytes1_)) Fail(DSERR_INVALIDPARAM);
    if (bytes2 > (secondGiven ? lockBytes2_ : 0)) Fail(DSERR_INVALIDPARAM);
    {
      std::lock_guard samples(voice_.memory->mutex);
      std::memcpy(voice_.memory->Bytes() + lockOffset_, staging_.data(), bytes1);
      // The second part starts at lockBytes1_ even when bytes1 is smaller; that is where Lock put
      // it.
      std::memcpy(voice_.memory->Bytes(), staging_.data() + lockBytes1_, bytes2);
    }
    locked_ = false;
  });
}

HRESULT SoundBuffer::Play(DWORD, DWORD priority, DWORD flags) {
  return Entry("IDirectSoundBuffer::Play", [&] {
    // A priority means something only to buffers placed at play time.
    if (priority != 0 && (flags_ & DSBCAPS_LOCDEFER) == 0) Fail(DSERR_INVALIDPARAM);
    // The position is left alone: playing resumes where Stop left off, while a one-shot voice that
    // ran out was already put back at 0 by MixVoice.
    auto lock = device_->mixer.Lock();
    voice_.playing = true;
    voice_.looping = (flags & DSBPLAY_LOOPING) != 0;
  });
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD position) {
  return Entry("IDirectSoundBuffer::SetCurrentPosition", [&] {
    if (position >= voice_.memory->Size()) Fail(DSERR_INVALIDPARAM);
    // Rounds down to a whole frame: byte 10 at 4 bytes a frame is frame 2.
    const DWORD frame = position / voice_.format.blockAlign;
    auto lock = device_->mixer.Lock();
    // A position inside a trailing partial frame is the end, which is the start.
    voice_.position = frame < voice_.frames ? std::uint64_t{frame} << 32 : 0;
  });
}

HRESULT SoundBuffer::SetFormat(LPCWAVEFORMATEX) {
  return Entry("IDirectSoundBuffer::SetFormat", [] { return DSERR_INVALIDCALL; });
}

HRESULT SoundBuffer::SetVolume(LONG volume) {
  return Entry("IDirectSoundBuffer::SetVolume", [&] {
    RequireControl(DSBCAPS_CTRLVOLUME);
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) Fail(DSERR_INVALIDPARAM);
    auto lock = device_->mixer.Lock();
    voice_.volume = volume;
    // MixVoice reads the gains and not the volume, so they must be renewed under the same lock.
    UpdateGains(voice_);
  });
}

HRESULT SoundBuffer::SetPan(LONG pan) {
  return Entry("IDirectSoundBuffer::SetPan", [&] {
    RequireControl(DSBCAPS_CTRLPAN);
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) Fail(DSERR_INVALIDPARAM);
    auto lock = device_->mixer.Lock();
    voice_.pan = pan;
    UpdateGains(voice_);
  });
}

HRESULT SoundBuffer::SetFrequency(DWORD frequency) {
  return Entry("IDirectSoundBuffer::SetFrequency", [&] {
    RequireControl(DSBCAPS_CTRLFREQUENCY);
    // The constant is 0, below DSBFREQUENCY_MIN, so it is replaced before the range check.
    if (frequency == DSBFREQUENCY_ORIGINAL) frequency = voice_.format.samplesPerSec;
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) Fail(DSERR_INVALIDPARAM);
    auto lock = device_->mixer.Lock();
    voice_.frequency = frequency;
    voice_.step = StepFor(frequency, Mixer::kRate);
  });
}

HRESULT SoundBuffer::Stop() {
  return Entry("IDirectSoundBuffer::Stop", [&] {
    auto lock = device_->mixer.Lock();
    voice_.playing = false;
  });
}

HRESULT SoundBuffer::Restore() {
  return Entry("IDirectSoundBuffer::Restore", [] {});
}

}  // namespace Orvane::System::Sound
