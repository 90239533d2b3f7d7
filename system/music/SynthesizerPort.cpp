/*
 * Plays a synthesizer into a DirectSound buffer under the control of the host's port calls. The
 * synthesizer, the sequencer feeding it and the block passed between them sit in a shared Core,
 * whose mutex is held by each fill and by the calls that swap the sequencer or load instruments.
 * Activate creates or drops the streamer, and the streamer's existence is the port's active state.
 * Each fill lets the sequencer write the block, then lets the synthesizer turn that block into
 * 16-bit stereo samples.
 */
#include "system/music/SynthesizerPort.h"

#include <cmath>

namespace Orvane::System::Music {

namespace {

constexpr WORD kChannels = 2;
constexpr WORD kBitsPerSample = 16;

// Master volume, hundredths of a decibel, as a linear gain.
float Gain(std::int32_t volume) noexcept {
  // 2000 is 100 hundredths times the 20 decibels that make a factor of ten in amplitude: 0 gives
  // 1.0, -600 about 0.5 and -2000 gives 0.1.
  return static_cast<float>(std::pow(10.0, static_cast<double>(volume) / 2000.0));
}

}  // namespace

SynthesizerPort::SynthesizerPort(PortDescription description, const FluidSynthesizer::Settings& settings,
                                 ComPtr<IDirectSound> directSound)
    : ComObject("SynthesizerPort"),
      description_(std::move(description)),
      sampleRate_(settings.sampleRate),
      channelGroups_(settings.channelGroups),
      directSound_(std::move(directSound)) {
  // Only the copy is enlarged; channelGroups_ keeps the count from the settings. With 1 group in
  // the settings and a maximum of 32, the port reports 1 but the synthesizer is built for 32.
  FluidSynthesizer::Settings synth = settings;
  // Channels for every group the port may be set to, so that a change of
  // the count needs no new synthesizer.
  synth.channelGroups = std::max<DWORD>(description_.maxChannelGroups, settings.channelGroups);
  core_ = std::make_shared<Core>(synth);
}

HRESULT SynthesizerPort::GetCaps(DMUS_PORTCAPS* caps) {
  return Entry("IDirectMusicPort::GetCaps", [&] {
    if (!caps) Com::Fail(E_POINTER);
    // The caller sets dwSize beforehand. Only an exact match is accepted, because the whole
    // structure is overwritten next.
    if (caps->dwSize != sizeof(DMUS_PORTCAPS)) Com::Fail(E_INVALIDARG);
    *caps = description_.Caps();
    return S_OK;
  });
}

HRESULT SynthesizerPort::SetNumChannelGroups(DWORD groups) {
  return Entry("IDirectMusicPort::SetNumChannelGroups", [&] {
    // A port described with a maximum of 0 still accepts one group.
    if (groups == 0 || groups > std::max<DWORD>(description_.maxChannelGroups, 1)) Com::Fail(E_INVALIDARG);
    channelGroups_ = groups;
    return S_OK;
  });
}

HRESULT SynthesizerPort::GetNumChannelGroups(DWORD* groups) {
  return Entry("IDirectMusicPort::GetNumChannelGroups", [&] {
    if (!groups) Com::Fail(E_POINTER);
    *groups = channelGroups_;
    return S_OK;
  });
}

HRESULT SynthesizerPort::Activate(BOOL active) {
  return Entry("IDirectMusicPort::Activate", [&] {
    // A repeated call changes nothing and answers S_FALSE. The bool conversion makes every nonzero
    // BOOL count as active.
    if (bool(active) == bool(streamer_)) return S_FALSE;
    if (active)
      StartStreaming();
    else
      streamer_.reset();
    return S_OK;
  });
}

HRESULT SynthesizerPort::SetDirectSound(IDirectSound* directSound, IDirectSoundBuffer* buffer) {
  return Entry("IDirectMusicPort::SetDirectSound", [&] {
    // A running streamer was built for the present buffer and its size, so both stay fixed until
    // the port is deactivated.
    if (streamer_) Com::Fail(DMUS_E_ALREADY_ACTIVATED);
    if (buffer && !directSound) Com::Fail(E_INVALIDARG);
    directSound_ = ComPtr<IDirectSound>::Share(directSound);
    // This also drops a buffer that an earlier activation created, since StartStreaming reuses
    // whatever buffer_ still holds.
    buffer_ = ComPtr<IDirectSoundBuffer>::Share(buffer);
    return S_OK;
  });
}

HRESULT SynthesizerPort::GetFormat(WAVEFORMATEX* format, DWORD* formatSize, DWORD* bufferSize) {
  return Entry("IDirectMusicPort::GetFormat", [&] {
    if (!formatSize) Com::Fail(E_POINTER);
    // A null format is a size query: the size passed in is then not checked, only replaced by the
    // one needed.
    if (format) {
      if (*formatSize < sizeof(WAVEFORMATEX)) Com::Fail(DMUS_E_INSUFFICIENTBUFFER);
      *format = Format();
    }
    *formatSize = sizeof(WAVEFORMATEX);
    if (bufferSize) *bufferSize = BufferBytes();
    return S_OK;
  });
}

void SynthesizerPort::Connect(std::shared_ptr<Sequencer> sequencer) noexcept {
  // Holding the lock for the whole exchange places it between two fills, so no block comes half
  // from one sequencer and half from the other.
  std::lock_guard lock(core_->mutex);
  // The address of the IDirectMusicPort part serves as the port's identity. StartStreaming must
  // form it with the same cast, or Render would be asked about a port the sequencer does not know.
  Sequencer::PortId self = static_cast<IDirectMusicPort*>(this);
  if (core_->sequencer) core_->sequencer->Disconnect(self);
  // Notes the old sequencer started would get no ending from the new one, so they are cut here.
  core_->synth.AllSoundOff();
  core_->sequencer = std::move(sequencer);
  if (core_->sequencer) core_->sequencer->Connect(self, sampleRate_);
}

// The render thread waits while a SoundFont loads; nothing is playing on
// the port yet the first time.
HRESULT SynthesizerPort::DownloadInstruments() noexcept {
  return Com::StatusOf([&] {
    std::lock_guard lock(core_->mutex);
    // A partial load is still a success code, so SUCCEEDED holds for it.
    return core_->synth.LoadInstruments() ? S_OK : DMUS_S_PARTIALDOWNLOAD;
  });
}

void SynthesizerPort::Produce(Core& core, Sequencer::PortId port, std::int16_t* out, std::uint32_t frames) {
  std::lock_guard lock(core.mutex);
  float gain = 1.0f;
  if (core.sequencer) {
    core.sequencer->Render(port, frames, core.block);
    gain = Gain(core.sequencer->MasterVolume());
  } else {
    // The block outlives a single fill. Without clearing, the contents of the last fill would be
    // rendered again.
    core.block.Clear();
  }
  core.synth.Render(core.block, out, frames, gain);
}

void SynthesizerPort::ReleaseResources() noexcept {
  // The streamer goes first because it uses the buffer and the sequencer given up after it.
  // Connecting null then makes the sequencer forget this port's address before it goes stale.
  streamer_.reset();
  Connect(nullptr);
  buffer_.Reset();
  directSound_.Reset();
}

WAVEFORMATEX SynthesizerPort::Format() const noexcept {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = kChannels;
  format.nSamplesPerSec = sampleRate_;
  // One frame is 2 * 16 / 8 = 4 bytes, so 44100 Hz comes to 176400 bytes a second.
  format.nBlockAlign = kChannels * kBitsPerSample / 8;
  format.nAvgBytesPerSec = sampleRate_ * format.nBlockAlign;
  format.wBitsPerSample = kBitsPerSample;
  format.cbSize = 0;
  return format;
}

std::uint32_t SynthesizerPort::BufferBytes() const noexcept {
  // Multiplying before dividing keeps the result exact: 44100 * 4 * 1000 / 1000 is 176400 bytes.
  // The product is formed in 32 bits, which limits how far the rate or the duration can be raised.
  return sampleRate_ * Format().nBlockAlign * kBufferMilliseconds / 1000;
}

void SynthesizerPort::StartStreaming() {
  // A buffer from the host or from an earlier activation is used again; both kinds pass the format
  // check below.
  if (!buffer_) {
    if (!directSound_) Com::Fail(DMUS_E_DSOUND_NOT_SET);
    WAVEFORMATEX format = Format();
    DSBUFFERDESC desc{};
    desc.dwSize = 36;
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_LOCSOFTWARE;
    desc.dwBufferBytes = BufferBytes();
    desc.lpwfxFormat = &format;
    Com::Check(directSound_->CreateSoundBuffer(&desc, buffer_.put(), nullptr));
  }
  // The buffer must take the port's samples as they are.
  WAVEFORMATEX format{};
  DWORD written = 0;
  Com::Check(buffer_->GetFormat(&format, sizeof format, &written));
  WAVEFORMATEX expected = Format();
  if (format.wFormatTag != WAVE_FORMAT_PCM || format.nChannels != expected.nChannels ||
      format.wBitsPerSample != expected.wBitsPerSample || format.nSamplesPerSec != expected.nSamplesPerSec)
    Com::Fail(DMUS_E_WAVEFORMATNOTSUPPORTED);
  // The length is asked of the buffer itself, since one supplied by the host need not have the
  // size BufferBytes gives.
  DSBCAPS caps{};
  caps.dwSize = sizeof caps;
  Com::Check(buffer_->GetCaps(&caps));

  // The callback holds its own share of the Core and uses self purely as an identity, so a fill
  // never reaches into the port object.
  std::shared_ptr<Core> core = core_;
  Sequencer::PortId self = static_cast<IDirectMusicPort*>(this);
  streamer_ = std::make_unique<BufferStreamer>(
      buffer_, caps.dwBufferBytes, sampleRate_,
      [core, self](std::int16_t* out, std::uint32_t frames) { Produce(*core, self, out, frames); });
}

}  // namespace Orvane::System::Music
