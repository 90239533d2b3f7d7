#pragma once
// The music ports this system offers, in enumeration order. By default, as
// on real systems, an external MIDI output port comes first, then the
// software synthesizer, the only port with DMUS_PC_DIRECTSOUND. Tests may
// replace the list; the instrumentation's reset restores it.
#include <string>
#include <vector>

#include "orvane/audio/platform/DirectMusic.h"

namespace Orvane::System::Music {

struct PortDescription {
  GUID guid{};
  DWORD flags = 0;  // DMUS_PC_*; a port with DMUS_PC_DIRECTSOUND is a synthesizer
  DWORD portClass = DMUS_PC_OUTPUTCLASS;
  DWORD type = DMUS_PORT_USER_MODE_SYNTH;
  DWORD maxChannelGroups = 1;
  DWORD maxVoices = 0;
  DWORD maxAudioChannels = 0;
  DWORD effects = DMUS_EFFECT_NONE;
  std::u16string description;

  bool IsSynthesizer() const noexcept { return (flags & DMUS_PC_DIRECTSOUND) != 0; }
  DMUS_PORTCAPS Caps() const noexcept;
};

class PortCatalog {
 public:
  static std::vector<PortDescription> Ports();
  static void SetPortsForTesting(std::vector<PortDescription> ports);

  static PortDescription ExternalOutput();
  static PortDescription Synthesizer();
  // The standard list, and two unusual ones: no port with
  // DMUS_PC_DIRECTSOUND, and several.
  static std::vector<PortDescription> Standard();
  static std::vector<PortDescription> NoneFlagged();
  static std::vector<PortDescription> SeveralFlagged();
};

}  // namespace Orvane::System::Music
