#include "Music.h"

#include "Assets.h"

namespace Demo {

using namespace Orvane;

Music::Music(AudioDevice& device, const Assets& assets)
    : pausePiece(std::make_shared<MIDIObject>(device, assets.Path("pause.mid"), TimeSpan::Zero,
                                              TimeSpan::FromSeconds(2), TimeSpan::FromSeconds(10))),
      playTrack(std::make_shared<ASFObject>(device, assets.Path("play.ogg"), TimeSpan::Zero, TimeSpan::Zero,
                                            TimeSpan::FromSeconds(8))) {}

Music::~Music() {
  playTrack->Dispose();
  pausePiece->Dispose();
}

void Music::Follow(bool nowPaused) {
  if (nowPaused == paused) return;
  if (nowPaused) {
    playTrack->Stop();
    pausePiece->Play();
  } else {
    pausePiece->Stop();
    playTrack->Play();
  }
  paused = nowPaused;
}

}  // namespace Demo
