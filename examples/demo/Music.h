#pragma once
// The game's music, on the game's audio device (so the master volume keys
// move it with the effects):
// - while paused, assets/pause.mid, a MIDI piece at 120 per minute whose
//   first bar plays once, then bars 2 to 5 (2 s to 10 s) loop for as long
//   as the game stays paused;
// - in play, once the game has been paused and goes on, assets/play.ogg,
//   a streamed Ogg Vorbis track that loops as a whole.
#include <memory>

#include "orvane/audio/ASFObject.h"
#include "orvane/audio/AudioDevice.h"
#include "orvane/audio/MIDIObject.h"

namespace Demo {

class Assets;

class Music {
 public:
  Music(Orvane::AudioDevice& device, const Assets& assets);
  ~Music();
  Music(const Music&) = delete;
  Music& operator=(const Music&) = delete;

  // Called every frame: the pause piece from its opening when the game
  // pauses, the play track when play goes on.
  void Follow(bool paused);

 private:
  std::shared_ptr<Orvane::MIDIObject> pausePiece_;
  std::shared_ptr<Orvane::ASFObject> playTrack_;
  bool paused_ = false;
};

}  // namespace Demo
