#pragma once
// The music of the pause screen: assets/pause.mid, a MIDI piece at 120 per
// minute whose first bar plays once, then bars 2 to 5 (2 s to 10 s) loop
// for as long as the game stays paused. It plays on the game's audio
// device, so the master volume keys move it with the effects.
#include <memory>

#include "orvane/audio/AudioDevice.h"
#include "orvane/audio/MIDIObject.h"

namespace Demo {

class Assets;

class PauseMusic {
 public:
  PauseMusic(Orvane::AudioDevice& device, const Assets& assets);
  ~PauseMusic();
  PauseMusic(const PauseMusic&) = delete;
  PauseMusic& operator=(const PauseMusic&) = delete;

  // Called every frame: starts the music from its opening when the game
  // pauses, stops it when play goes on.
  void Follow(bool paused);

 private:
  std::shared_ptr<Orvane::MIDIObject> music;
  bool playing = false;
};

}  // namespace Demo
