#pragma once
// Which General MIDI SoundFont the synthesizer loads: the file a program
// chose with Choose(), else the one the environment variable
// ORVANE_SOUNDFONT names, else the first of the standard Debian paths that
// exists (the fuller FluidR3 set, then TimGM6mb). A file chosen either way
// must load; with none chosen and none installed the music plays silently.
// Tests may replace the standard list (an empty one: no SoundFont);
// the instrumentation's reset restores it and forgets the choice.
#include <string>
#include <vector>

namespace Orvane::System::Music {

class SoundFontSearch {
 public:
  struct Found {
    std::string path;     // empty: none chosen and none installed
    bool chosen = false;  // named by the program or the environment
  };

  static constexpr const char* kEnvironmentVariable = "ORVANE_SOUNDFONT";

  // The SoundFont every synthesizer loads from now on; "" returns to the
  // environment and the standard paths. Synthesizers that already loaded
  // one keep it.
  static void Choose(std::string path);
  static Found Find();

  static std::vector<std::string> Candidates();
  static void SetCandidatesForTesting(std::vector<std::string> paths);
};

}  // namespace Orvane::System::Music
