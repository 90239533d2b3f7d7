#pragma once
// The software synthesizer behind the synthesizer port: FluidSynth with a
// General MIDI SoundFont, loaded when music is first downloaded to it
// rather than when it is made (a large SoundFont takes a while). Without a
// SoundFont it still runs, silent, and says so through HasInstruments().
// Used by one thread at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "system/music/SynthBlock.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace Orvane::System::Music {

class FluidSynthesizer {
 public:
  struct Settings {
    std::uint32_t sampleRate = 44100;
    std::uint32_t channelGroups = 1;  // 16 MIDI channels each
    std::uint32_t voices = 256;
    bool reverb = true;
    bool chorus = true;
  };

  explicit FluidSynthesizer(const Settings& settings);
  ~FluidSynthesizer();
  FluidSynthesizer(const FluidSynthesizer&) = delete;
  FluidSynthesizer& operator=(const FluidSynthesizer&) = delete;

  // Loads the SoundFont that SoundFontSearch finds, unless one is loaded;
  // whether there are instruments now. Throws Com::StatusError when the
  // file found cannot be used: DMUS_E_LOADER_FAILEDOPEN when it is not a
  // readable regular file, DMUS_E_NOTADLSCOL when it is not a SoundFont.
  bool LoadInstruments();
  bool HasInstruments() const noexcept { return !soundFont_.empty(); }
  const std::string& SoundFont() const noexcept { return soundFont_; }

  // Renders `frames` frames of interleaved 16-bit stereo into `out`, each
  // message taking effect at its frame; `gain` scales the output.
  void Render(const SynthBlock& block, std::int16_t* out, std::uint32_t frames, float gain);
  // Cuts every sounding voice at once.
  void AllSoundOff();

 private:
  void Apply(const SynthBlock& block, const SynthMessage& message);
  void Synthesize(std::int16_t* out, std::uint32_t frames, float gain);

  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  std::uint32_t channels_ = 16;
  std::string soundFont_;
  std::vector<float> left_;
  std::vector<float> right_;
};

}  // namespace Orvane::System::Music
