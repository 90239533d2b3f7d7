/*
 * Keeps the process-wide list of music ports and turns its entries into DMUS_PORTCAPS. The list
 * starts as the standard one, is read and replaced under a mutex, and returns to the standard one
 * on an instrumentation reset. The builder functions make fresh descriptions and do not touch the
 * shared list.
 */
#include "system/music/PortCatalog.h"

#include <algorithm>
#include <mutex>

#include "system/com/Hook.h"

namespace Orvane::System::Music {

namespace {

// Our own identifiers for the ports that are not the standard synthesizer.
constexpr GUID kExternalOutputGuid{0x6f72760e, 0x0301, 0x4d55, {0x8e, 0x10, 0x4d, 0x49, 0x44, 0x49, 0x4f, 0x31}};
constexpr GUID kExternalInputGuid{0x6f72760e, 0x0302, 0x4d55, {0x8e, 0x10, 0x4d, 0x49, 0x44, 0x49, 0x49, 0x31}};
constexpr GUID kSecondSynthesizerGuid{0x6f72760e, 0x0303, 0x4d55, {0x8e, 0x10, 0x53, 0x79, 0x6e, 0x74, 0x68, 0x32}};

struct State {
  std::mutex mutex;
  std::vector<PortDescription> ports = PortCatalog::Standard();
};

// Created on first use, which the language makes thread-safe for a local static, and never
// deleted, so the pointer held by the reset hook stays valid until the process ends.
State& state() {
  static State* s = [] {
    auto* created = new State;
    Com::Hook::OnReset([created] {
      std::lock_guard lock(created->mutex);
      created->ports = PortCatalog::Standard();
    });
    return created;
  }();
  return *s;
}

}  // namespace

DMUS_PORTCAPS PortDescription::Caps() const noexcept {
  DMUS_PORTCAPS caps{};
  caps.dwSize = sizeof(DMUS_PORTCAPS);
  caps.dwFlags = flags;
  caps.guidPort = guid;
  caps.dwClass = portClass;
  caps.dwType = type;
  caps.dwMemorySize = IsSynthesizer() ? DMUS_PC_SYSTEMMEMORY : 0;
  caps.dwMaxChannelGroups = maxChannelGroups;
  caps.dwMaxVoices = maxVoices;
  caps.dwMaxAudioChannels = maxAudioChannels;
  caps.dwEffectFlags = effects;
  // Leaves room for the terminator: with a limit of 128, a description of 200 units is cut to 127
  // and the zero goes at index 127.
  std::size_t n = std::min<std::size_t>(description.size(), DMUS_MAX_DESCRIPTION - 1);
  std::copy_n(description.begin(), n, caps.wszDescription);
  caps.wszDescription[n] = 0;
  return caps;
}

std::vector<PortDescription> PortCatalog::Ports() {
  // The returned copy is made while the lock is held, so a later replacement or reset does not
  // change what a caller is going through.
  std::lock_guard lock(state().mutex);
  return state().ports;
}

void PortCatalog::SetPortsForTesting(std::vector<PortDescription> ports) {
  std::lock_guard lock(state().mutex);
  state().ports = std::move(ports);
}

// Without DMUS_PC_DIRECTSOUND it does not count as a synthesizer, and it keeps the defaults of one
// channel group and no voices.
PortDescription PortCatalog::ExternalOutput() {
  PortDescription port;
  port.guid = kExternalOutputGuid;
  port.flags = DMUS_PC_EXTERNAL | DMUS_PC_SHAREABLE;
  port.type = DMUS_PORT_WINMM_DRIVER;
  port.description = u"MIDI Output [External]";
  return port;
}

PortDescription PortCatalog::Synthesizer() {
  PortDescription port;
  port.guid = CLSID_DirectMusicSynth;
  port.flags = DMUS_PC_DLS | DMUS_PC_DLS2 | DMUS_PC_SOFTWARESYNTH | DMUS_PC_DIRECTSOUND | DMUS_PC_GMINHARDWARE;
  // Four groups of 16 channels give 64 MIDI channels.
  port.maxChannelGroups = 4;
  port.maxVoices = 256;
  port.maxAudioChannels = 2;
  port.effects = DMUS_EFFECT_REVERB | DMUS_EFFECT_CHORUS;
  port.description = u"Software Synthesizer (FluidSynth)";
  return port;
}

std::vector<PortDescription> PortCatalog::Standard() { return {ExternalOutput(), Synthesizer()}; }

std::vector<PortDescription> PortCatalog::NoneFlagged() {
  // Copying the output port keeps its flags and type, so neither entry has DMUS_PC_DIRECTSOUND.
  PortDescription input = ExternalOutput();
  input.guid = kExternalInputGuid;
  input.portClass = DMUS_PC_INPUTCLASS;
  input.description = u"MIDI Input [External]";
  return {ExternalOutput(), input};
}

std::vector<PortDescription> PortCatalog::SeveralFlagged() {
  PortDescription second = Synthesizer();
  // The two synthesizers differ only in GUID and description, so a search by flags finds both.
  second.guid = kSecondSynthesizerGuid;
  second.description = u"Second Software Synthesizer (FluidSynth)";
  return {ExternalOutput(), Synthesizer(), second};
}

}  // namespace Orvane::System::Music
