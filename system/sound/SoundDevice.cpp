/*
 * Opens an output at Initialize and makes buffers that play into it through one shared
 * DeviceState. Initialize has to succeed first, since the other calls get the state from State(),
 * which fails before then. Buffers and the output hold references of their own to that state, so
 * it outlives this object while any of them remain. mutex_ guards the members; State() takes it
 * itself and must be called without it held.
 */
#include "system/sound/SoundDevice.h"

#include <cstdio>
#include <string>

#include "system/sound/FormatText.h"
#include "system/sound/OutputDevices.h"
#include "system/sound/PrimaryBuffer.h"
#include "system/sound/SoundBuffer.h"

namespace Orvane::System::Sound {

using Com::Fail;

namespace {

// The description as the trace shows it, format record included.
std::string Describe(LPCDSBUFFERDESC desc) {
  if (!desc) return "null";
  // Both numbers at their longest make 33 characters, so 64 cuts nothing off.
  char text[64];
  std::snprintf(text, sizeof text, "flags=0x%X bytes=%u", static_cast<unsigned>(desc->dwFlags),
                static_cast<unsigned>(desc->dwBufferBytes));
  std::string out = text;
  if (desc->lpwfxFormat) out += " " + FormatText(desc->lpwfxFormat);
  return out;
}

}  // namespace

std::shared_ptr<DeviceState> SoundDevice::State() {
  std::lock_guard lock(mutex_);
  if (!state_) Fail(DSERR_UNINITIALIZED);
  return state_;
}

void SoundDevice::ReleaseResources() noexcept {
  // Declared outside the block so that the output is closed after mutex_ is released: closing can
  // wait for the audio thread.
  std::unique_ptr<OutputDevice> output;
  {
    std::lock_guard lock(mutex_);
    output = std::move(output_);
  }
}

HRESULT SoundDevice::Initialize(LPCGUID device) {
  return Entry("IDirectSound::Initialize", [&] {
    if (device && !(*device == GUID_NULL) && !(*device == DSDEVID_DefaultPlayback)) Fail(DSERR_NODRIVER);
    std::lock_guard lock(mutex_);
    if (state_) Fail(DSERR_ALREADYINITIALIZED);
    auto state = std::make_shared<DeviceState>();
    // This pointer aims at the mixer but shares ownership of the whole DeviceState, so the state
    // lives as long as the output's callback may use it.
    auto output = OutputDevices::Open(std::shared_ptr<Mixer>(state, &state->mixer), OutputSettings::Chosen());
    if (!output) Fail(DSERR_NODRIVER);
    OutputSettings::NoteOpened(output->Name());
    // Stored only once the output is open, so a failed Initialize leaves the object uninitialised
    // and may be tried again.
    state_ = std::move(state);
    output_ = std::move(output);
  });
}

HRESULT SoundDevice::SetCooperativeLevel(HWND, DWORD level) {
  // The window only names the program to a desktop sound server; it is
  // neither needed nor looked at here.
  return Entry("IDirectSound::SetCooperativeLevel", [&] {
    auto state = State();
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) Fail(DSERR_INVALIDPARAM);
    state->cooperativeLevel.store(level);
  });
}

HRESULT SoundDevice::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) {
  return Entry("IDirectSound::CreateSoundBuffer", [&] { return Describe(desc); }, [&]() -> HRESULT {
    if (!buffer) Fail(DSERR_INVALIDPARAM);
    *buffer = nullptr;
    if (!desc) Fail(DSERR_INVALIDPARAM);
    if (outer) Fail(DSERR_NOAGGREGATION);
    auto state = State();
    // Either version will do, since nothing after lpwfxFormat is read here.
    if (desc->dwSize != kBufferDescSize && desc->dwSize != kBufferDescSizeFirst) Fail(DSERR_INVALIDPARAM);
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) Fail(DSERR_INVALIDPARAM);
      return Com::CreateAndQuery<PrimaryBuffer>(IID_IDirectSoundBuffer, reinterpret_cast<void**>(buffer),
                                                state, desc->dwFlags);
    }
    PcmFormat format;
    // Fills in format before the buffer is made, because the SoundBuffer constructor divides by
    // its blockAlign.
    Com::Check(CheckPcmFormat(desc->lpwfxFormat, format));
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) Fail(DSERR_INVALIDPARAM);
    return Com::CreateAndQuery<SoundBuffer>(IID_IDirectSoundBuffer, reinterpret_cast<void**>(buffer), state,
                                            desc->dwFlags, format, desc->dwBufferBytes);
  });
}

HRESULT SoundDevice::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) {
  return Entry("IDirectSound::DuplicateSoundBuffer", [&]() -> HRESULT {
    if (!duplicate) Fail(DSERR_INVALIDPARAM);
    *duplicate = nullptr;
    if (!original) Fail(DSERR_INVALIDPARAM);
    auto state = State();
    if (dynamic_cast<PrimaryBuffer*>(original)) Fail(DSERR_INVALIDCALL);
    auto* source = dynamic_cast<SoundBuffer*>(original);
    // The duplicate joins the original's mixer, so a buffer from another device is refused.
    if (!source || source->Device() != state.get()) Fail(DSERR_INVALIDPARAM);
    return Com::CreateAndQuery<SoundBuffer>(IID_IDirectSoundBuffer, reinterpret_cast<void**>(duplicate),
                                            *source);
  });
}

HRESULT SoundDevice::GetCaps(LPDSCAPS caps) {
  return Entry("IDirectSound::GetCaps", [&] {
    if (!caps || caps->dwSize != sizeof(DSCAPS)) Fail(DSERR_INVALIDPARAM);
    // Called only for its failure before Initialize.
    State();
    *caps = DSCAPS{};
    // The assignment above cleared dwSize too, so it is set again.
    caps->dwSize = sizeof(DSCAPS);
    caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                    DSCAPS_CONTINUOUSRATE | DSCAPS_EMULDRIVER | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                    DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
  });
}

HRESULT SoundDevice::Compact() {
  return Entry("IDirectSound::Compact", [&] {
    // The levels are ordered numbers: DSSCL_NORMAL is 1 and fails, DSSCL_PRIORITY is 2 and passes.
    if (State()->cooperativeLevel.load() < DSSCL_PRIORITY) Fail(DSERR_PRIOLEVELNEEDED);
  });
}

HRESULT SoundDevice::GetSpeakerConfig(LPDWORD config) {
  return Entry("IDirectSound::GetSpeakerConfig", [&] {
    if (!config) Fail(DSERR_INVALIDPARAM);
    // Before the lock, because State() takes the same mutex, which one thread cannot take twice.
    State();
    std::lock_guard lock(mutex_);
    *config = speakerConfig_;
  });
}

HRESULT SoundDevice::SetSpeakerConfig(DWORD config) {
  return Entry("IDirectSound::SetSpeakerConfig", [&] {
    State();
    std::lock_guard lock(mutex_);
    speakerConfig_ = config;
  });
}

}  // namespace Orvane::System::Sound
