#pragma once
// A synthesizer port (DMUS_PC_DIRECTSOUND): FluidSynth rendering what the
// performance plays into a DirectSound buffer, from the moment the port is
// activated until it is deactivated or released.
//
// The buffer is the one handed to SetDirectSound (the port keeps its own
// reference), or, failing that, one the port makes itself from the
// DirectSound object it was given.
#include <memory>
#include <mutex>

#include "orvane/audio/platform/DirectMusic.h"
#include "base/ComPtr.h"
#include "system/com/ObjectBase.h"
#include "system/music/BufferStreamer.h"
#include "system/music/FluidSynthesizer.h"
#include "system/music/PortCatalog.h"
#include "system/music/Sequencer.h"
#include "system/music/SynthesizerLink.h"

namespace Orvane::System::Music {

class SynthesizerPort final : public Com::ComObject<IDirectMusicPort, ISynthesizerLink> {
 public:
  // The buffer the port asks for holds this much sound.
  static constexpr std::uint32_t kBufferMilliseconds = 1000;

  SynthesizerPort(PortDescription description, const FluidSynthesizer::Settings& settings,
                  ComPtr<IDirectSound> directSound);

  HRESULT GetCaps(DMUS_PORTCAPS* pPortCaps) override;
  HRESULT SetNumChannelGroups(DWORD dwChannelGroups) override;
  HRESULT GetNumChannelGroups(DWORD* pdwChannelGroups) override;
  HRESULT Activate(BOOL fActive) override;
  HRESULT SetDirectSound(IDirectSound* pDirectSound, IDirectSoundBuffer* pDirectSoundBuffer) override;
  HRESULT GetFormat(WAVEFORMATEX* pWaveFormatEx, DWORD* pdwWaveFormatExSize, DWORD* pdwBufferSize) override;

  void Connect(std::shared_ptr<Sequencer> sequencer) noexcept override;
  HRESULT DownloadInstruments() noexcept override;

 private:
  // What the render thread shares with the host's calls, behind one lock.
  struct Core {
    explicit Core(const FluidSynthesizer::Settings& settings) : synth(settings) {}
    std::mutex mutex;
    FluidSynthesizer synth;
    std::shared_ptr<Sequencer> sequencer;
    SynthBlock block;
  };

  static void Produce(Core& core, Sequencer::PortId port, std::int16_t* out, std::uint32_t frames);
  void ReleaseResources() noexcept override;
  WAVEFORMATEX Format() const noexcept;
  std::uint32_t BufferBytes() const noexcept;
  void StartStreaming();

  const PortDescription description_;
  const std::uint32_t sampleRate_;
  DWORD channelGroups_;
  std::shared_ptr<Core> core_;
  ComPtr<IDirectSound> directSound_;
  ComPtr<IDirectSoundBuffer> buffer_;
  std::unique_ptr<BufferStreamer> streamer_;
};

}  // namespace Orvane::System::Music
