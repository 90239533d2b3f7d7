/*
 * Serves port listing and creation from a list that PortCatalog supplies afresh on each call.
 * CreatePort picks an entry, lets Resolve bring the requested parameters within that entry's
 * limits, and builds a SynthesizerPort or an ExternalPort from the outcome. The state kept between
 * calls is the DirectSound object given to SetDirectSound. It is passed to a synthesizer port at
 * creation, so SetDirectSound should come before CreatePort; a later call here does not touch
 * ports already made.
 */
#include "system/music/DirectMusicDevice.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "system/music/ExternalPort.h"
#include "system/music/PortCatalog.h"
#include "system/music/SynthesizerPort.h"

namespace Orvane::System::Music {

namespace {

constexpr DWORD kPortParamsSize = sizeof(DMUS_PORTPARAMS);
// The later form of the record adds dwFeatures, which no port here uses.
constexpr DWORD kPortParams8Size = sizeof(DMUS_PORTPARAMS) + 4;
constexpr DWORD kSampleRates[] = {11025, 22050, 44100, 48000};

// The text is 38 characters and a terminator, so the 40-byte array holds it whole.
std::string Describe(const GUID& g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// The first synthesizer in catalog order, or nothing when there is none. It is returned as a copy
// because GetDefaultPort passes a temporary list.
std::optional<PortDescription> DefaultPort(const std::vector<PortDescription>& ports) {
  auto it = std::find_if(ports.begin(), ports.end(), [](const auto& p) { return p.IsSynthesizer(); });
  if (it == ports.end()) return std::nullopt;
  return *it;
}

// The parameters a port can have, as close to those asked as it allows.
// Values it changes are written back.
struct Resolved {
  FluidSynthesizer::Settings synth;
  bool changed = false;
};

// Only fields flagged in dwValidParams are read or corrected; the others keep the defaults of
// Settings. A request for 32000 Hz, for example, comes back as 44100 with changed set, which
// CreatePort reports as S_FALSE.
Resolved Resolve(const PortDescription& port, DMUS_PORTPARAMS& params) {
  Resolved r;
  const DWORD valid = params.dwValidParams;
  auto adjust = [&](DWORD& field, DWORD value) {
    if (field == value) return;
    field = value;
    r.changed = true;
  };
  // At least 1, since std::clamp needs an upper bound no lower than its lower one.
  const DWORD maxGroups = std::max<DWORD>(port.maxChannelGroups, 1);
  if (valid & DMUS_PORTPARAMS_CHANNELGROUPS) {
    adjust(params.dwChannelGroups, std::clamp<DWORD>(params.dwChannelGroups, 1, maxGroups));
    r.synth.channelGroups = params.dwChannelGroups;
  }
  // An external port has only channel groups to settle; its other fields stay as the caller wrote
  // them, even if flagged valid.
  if (!port.IsSynthesizer()) return r;
  const DWORD maxVoices = std::max<DWORD>(port.maxVoices, 1);
  // Without a voice request the port's own maximum applies, not the default in Settings.
  r.synth.voices = maxVoices;
  if (valid & DMUS_PORTPARAMS_VOICES) {
    adjust(params.dwVoices, std::clamp<DWORD>(params.dwVoices, 1, maxVoices));
    r.synth.voices = params.dwVoices;
  }
  if (valid & DMUS_PORTPARAMS_SAMPLERATE) {
    if (std::find(std::begin(kSampleRates), std::end(kSampleRates), params.dwSampleRate) == std::end(kSampleRates))
      adjust(params.dwSampleRate, 44100);
    r.synth.sampleRate = params.dwSampleRate;
  }
  if (valid & DMUS_PORTPARAMS_AUDIOCHANNELS) adjust(params.dwAudioChannels, 2);
  if (valid & DMUS_PORTPARAMS_EFFECTS) {
    // Effects the port lacks are masked out: reverb and chorus asked of a port with reverb alone
    // leaves reverb, and counts as a change.
    adjust(params.dwEffectFlags, params.dwEffectFlags & port.effects);
    r.synth.reverb = (params.dwEffectFlags & DMUS_EFFECT_REVERB) != 0;
    r.synth.chorus = (params.dwEffectFlags & DMUS_EFFECT_CHORUS) != 0;
  }
  if ((valid & DMUS_PORTPARAMS_SHARE) && params.fShare && !(port.flags & DMUS_PC_SHAREABLE)) {
    params.fShare = FALSE;
    r.changed = true;
  }
  return r;
}

}  // namespace

DirectMusicDevice::DirectMusicDevice() : ComObject("DirectMusic") {}

HRESULT DirectMusicDevice::EnumPort(DWORD index, DMUS_PORTCAPS* caps) {
  return Entry(
      "IDirectMusic::EnumPort", [&] { return std::to_string(index); },
      [&] {
        if (!caps) Com::Fail(E_POINTER);
        if (caps->dwSize != sizeof(DMUS_PORTCAPS)) Com::Fail(E_INVALIDARG);
        auto ports = PortCatalog::Ports();
        // S_FALSE past the end lets a caller count up from 0 until it appears; caps is left
        // untouched then.
        if (index >= ports.size()) return S_FALSE;
        *caps = ports[index].Caps();
        return S_OK;
      });
}

HRESULT DirectMusicDevice::CreatePort(REFCLSID portGuid, DMUS_PORTPARAMS* params, IDirectMusicPort** port,
                                      IUnknown* outer) {
  return Entry(
      "IDirectMusic::CreatePort", [&] { return Describe(portGuid); },
      [&] {
        // Checked before the output is cleared, so that every later failure leaves the caller a
        // null port.
        if (!port || !params) Com::Fail(E_POINTER);
        *port = nullptr;
        if (outer) Com::Fail(CLASS_E_NOAGGREGATION);
        if (params->dwSize != kPortParamsSize && params->dwSize != kPortParams8Size) Com::Fail(E_INVALIDARG);
        auto ports = PortCatalog::Ports();
        std::optional<PortDescription> chosen;
        // GUID_NULL asks for the default port, chosen by the same function that answers
        // GetDefaultPort.
        if (portGuid == GUID_NULL) {
          chosen = DefaultPort(ports);
        } else {
          auto it = std::find_if(ports.begin(), ports.end(), [&](const auto& p) { return p.guid == portGuid; });
          if (it != ports.end()) chosen = *it;
        }
        if (!chosen) Com::Fail(E_INVALIDARG);
        Resolved resolved = Resolve(*chosen, *params);
        if (chosen->IsSynthesizer())
          *port = new SynthesizerPort(*chosen, resolved.synth, directSound_);
        else
          *port = new ExternalPort(*chosen, resolved.synth.channelGroups);
        // S_FALSE is still success: the port exists, and params now holds the values it really
        // got.
        return resolved.changed ? S_FALSE : S_OK;
      });
}

HRESULT DirectMusicDevice::GetDefaultPort(GUID* guid) {
  return Entry("IDirectMusic::GetDefaultPort", [&] {
    if (!guid) Com::Fail(E_POINTER);
    auto port = DefaultPort(PortCatalog::Ports());
    if (!port) Com::Fail(DMUS_E_NOT_FOUND);
    *guid = port->guid;
    return S_OK;
  });
}

HRESULT DirectMusicDevice::SetDirectSound(IDirectSound* directSound, HWND) {
  return Entry("IDirectMusic::SetDirectSound", [&] {
    directSound_ = ComPtr<IDirectSound>::Share(directSound);
    return S_OK;
  });
}

void DirectMusicDevice::ReleaseResources() noexcept { directSound_.Reset(); }

}  // namespace Orvane::System::Music
