#pragma once
// Where the synthesizer looks for its General MIDI SoundFont: the standard
// Debian paths, the fuller FluidR3 set first. Tests may replace the list
// (an empty one: no SoundFont); the instrumentation's reset restores it.
#include <string>
#include <vector>

namespace Orvane::System::Music {

class SoundFontSearch {
 public:
  // The first candidate that exists, or empty.
  static std::string Find();

  static std::vector<std::string> Candidates();
  static void SetCandidatesForTesting(std::vector<std::string> paths);
};

}  // namespace Orvane::System::Music
