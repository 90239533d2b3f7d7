#include "system/music/FluidSynthesizer.h"

#include <fluidsynth.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "orvane/audio/platform/DirectMusic.h"
#include "system/com/ObjectBase.h"
#include "system/music/SoundFontSearch.h"

namespace Orvane::System::Music {

namespace {

constexpr std::uint32_t kChunkFrames = 1024;
constexpr int kDrumChannel = 9;

// Once a process: FluidSynth's warnings and chatter (on stderr by default)
// are silenced, only its errors stay; and one small synthesizer is made and
// kept for the life of the process. FluidSynth brings its instrument
// library (libinstpatch) up with its first synthesizer and down with its
// last, and each such cycle keeps about 2 KB, so a program opening and
// closing audio devices over and over would grow without it.
fluid_settings_t* keptSettings = nullptr;
fluid_synth_t* keptSynth = nullptr;

void PrepareFluidSynth() {
  static std::once_flag once;
  std::call_once(once, [] {
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    keptSettings = new_fluid_settings();
    if (!keptSettings) return;
    fluid_settings_setint(keptSettings, "synth.polyphony", 1);
    fluid_settings_setint(keptSettings, "synth.reverb.active", 0);
    fluid_settings_setint(keptSettings, "synth.chorus.active", 0);
    fluid_settings_setint(keptSettings, "synth.cpu-cores", 1);
    keptSynth = new_fluid_synth(keptSettings);
  });
}

std::int16_t ToSample(float value, float gain) noexcept {
  float scaled = value * gain * 32767.0f;
  if (!(scaled > -32768.0f)) return -32768;  // also NaN
  if (scaled > 32767.0f) return 32767;
  return static_cast<std::int16_t>(std::lrint(scaled));
}

}  // namespace

FluidSynthesizer::FluidSynthesizer(const Settings& settings)
    : channels_(16 * std::max<std::uint32_t>(settings.channelGroups, 1)), left_(kChunkFrames), right_(kChunkFrames) {
  PrepareFluidSynth();
  settings_ = new_fluid_settings();
  if (!settings_) Com::Fail(E_OUTOFMEMORY);
  fluid_settings_setnum(settings_, "synth.sample-rate", settings.sampleRate);
  fluid_settings_setint(settings_, "synth.midi-channels", static_cast<int>(channels_));
  fluid_settings_setint(settings_, "synth.polyphony", static_cast<int>(settings.voices));
  fluid_settings_setint(settings_, "synth.reverb.active", settings.reverb);
  fluid_settings_setint(settings_, "synth.chorus.active", settings.chorus);
  fluid_settings_setint(settings_, "synth.cpu-cores", 1);
  // Samples load when a preset is first chosen, not all at once here.
  fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
  synth_ = new_fluid_synth(settings_);
  if (!synth_) {
    delete_fluid_settings(settings_);
    Com::Fail(DMUS_E_DRIVER_FAILED);
  }
  // Channel 10 of every channel group plays percussion, as in General MIDI.
  for (std::uint32_t ch = kDrumChannel; ch < channels_; ch += 16)
    fluid_synth_set_channel_type(synth_, static_cast<int>(ch), CHANNEL_TYPE_DRUM);
}

FluidSynthesizer::~FluidSynthesizer() {
  delete_fluid_synth(synth_);
  delete_fluid_settings(settings_);
}

bool FluidSynthesizer::LoadInstruments() {
  if (HasInstruments()) return true;
  SoundFontSearch::Found found = SoundFontSearch::Find();
  if (found.path.empty()) return false;
  // Checked first so that a FIFO or a device is refused, not waited on.
  std::error_code error;
  if (!std::filesystem::is_regular_file(found.path, error) || ::access(found.path.c_str(), R_OK) != 0)
    Com::Fail(DMUS_E_LOADER_FAILEDOPEN);
  // Only what says it is a SoundFont goes on to the loaders.
  if (!fluid_is_soundfont(found.path.c_str()) || fluid_synth_sfload(synth_, found.path.c_str(), 1) == FLUID_FAILED)
    Com::Fail(DMUS_E_NOTADLSCOL);
  soundFont_ = found.path;
  return true;
}

void FluidSynthesizer::Render(const SynthBlock& block, std::int16_t* out, std::uint32_t frames, float gain) {
  std::uint32_t done = 0;
  for (const SynthMessage& message : block.messages) {
    std::uint32_t at = std::min(message.frame, frames);
    if (at > done) {
      Synthesize(out + 2 * done, at - done, gain);
      done = at;
    }
    Apply(block, message);
  }
  if (frames > done) Synthesize(out + 2 * done, frames - done, gain);
}

void FluidSynthesizer::AllSoundOff() { fluid_synth_all_sounds_off(synth_, -1); }

void FluidSynthesizer::Apply(const SynthBlock& block, const SynthMessage& m) {
  if (m.status == 0xF0) {
    if (std::size_t{m.sysexOffset} + m.sysexLength > block.sysex.size()) return;
    fluid_synth_sysex(synth_, reinterpret_cast<const char*>(block.sysex.data() + m.sysexOffset),
                      static_cast<int>(m.sysexLength), nullptr, nullptr, nullptr, 0);
    return;
  }
  if (m.channel >= channels_) return;
  int ch = static_cast<int>(m.channel);
  switch (m.status) {
    case 0x80: fluid_synth_noteoff(synth_, ch, m.data1); break;
    case 0x90: fluid_synth_noteon(synth_, ch, m.data1, m.data2); break;
    case 0xA0: fluid_synth_key_pressure(synth_, ch, m.data1, m.data2); break;
    case 0xB0: fluid_synth_cc(synth_, ch, m.data1, m.data2); break;
    case 0xC0: fluid_synth_program_change(synth_, ch, m.data1); break;
    case 0xD0: fluid_synth_channel_pressure(synth_, ch, m.data1); break;
    case 0xE0: fluid_synth_pitch_bend(synth_, ch, m.data1 | (m.data2 << 7)); break;
    default: break;
  }
}

void FluidSynthesizer::Synthesize(std::int16_t* out, std::uint32_t frames, float gain) {
  while (frames > 0) {
    std::uint32_t n = std::min(frames, kChunkFrames);
    fluid_synth_write_float(synth_, static_cast<int>(n), left_.data(), 0, 1, right_.data(), 0, 1);
    for (std::uint32_t i = 0; i < n; ++i) {
      out[2 * i] = ToSample(left_[i], gain);
      out[2 * i + 1] = ToSample(right_[i], gain);
    }
    out += 2 * n;
    frames -= n;
  }
}

}  // namespace Orvane::System::Music
