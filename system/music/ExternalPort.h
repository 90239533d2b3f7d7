#pragma once
// A port without a synthesizer of ours, as an external MIDI interface or a
// MIDI input appears: it can be created, activated and given channel groups,
// but it has no wave output and nothing is connected to it, so what is
// played on it is not heard.
#include "orvane/audio/platform/DirectMusic.h"
#include "system/com/ObjectBase.h"
#include "system/music/PortCatalog.h"

namespace Orvane::System::Music {

class ExternalPort final : public Com::ComObject<IDirectMusicPort> {
 public:
  ExternalPort(PortDescription description, DWORD channelGroups);

  HRESULT GetCaps(DMUS_PORTCAPS* pPortCaps) override;
  HRESULT SetNumChannelGroups(DWORD dwChannelGroups) override;
  HRESULT GetNumChannelGroups(DWORD* pdwChannelGroups) override;
  HRESULT Activate(BOOL fActive) override;
  HRESULT SetDirectSound(IDirectSound* pDirectSound, IDirectSoundBuffer* pDirectSoundBuffer) override;
  HRESULT GetFormat(WAVEFORMATEX* pWaveFormatEx, DWORD* pdwWaveFormatExSize, DWORD* pdwBufferSize) override;

 private:
  const PortDescription description_;
  DWORD channelGroups_;
  bool active_ = false;
};

}  // namespace Orvane::System::Music
