#pragma once
// How a performance reaches the synthesizer behind a port it is given:
// synthesizer ports answer IID_ISynthesizerLink from QueryInterface; other
// ports do not, and the performance plays nothing on them.
#include <memory>

#include "base/Unknown.h"

namespace Orvane::System::Music {

class Sequencer;

inline constexpr IID IID_ISynthesizerLink{0x6f72760e, 0x0310, 0x4d55, {0x8e, 0x10, 0x53, 0x79, 0x4c, 0x69, 0x6e, 0x6b}};

struct ISynthesizerLink : IUnknown {
  static constexpr const IID& Iid = IID_ISynthesizerLink;
  // From now on the port renders what `sequencer` plays on it, and drives the
  // sequencer's clock if it is the first port to do so. Null disconnects.
  virtual void Connect(std::shared_ptr<Sequencer> sequencer) noexcept = 0;
  // Makes the port's instruments ready for music downloaded to it, loading
  // its SoundFont the first time: S_OK, DMUS_S_PARTIALDOWNLOAD when there
  // is none to load (the music plays silently), or why it failed.
  virtual HRESULT DownloadInstruments() noexcept = 0;

 protected:
  ~ISynthesizerLink() = default;
};

}  // namespace Orvane::System::Music
