/*
 * Switches between two pieces of music on one audio device whenever the pause state passed in
 * differs from the remembered one. That state starts as not paused, so nothing plays until the
 * first pause.
 */
#include "Music.h"

#include "Assets.h"

namespace Demo {

using namespace Orvane;

Music::Music(AudioDevice& device, const Assets& assets)
    : pausePiece_(std::make_shared<MIDIObject>(device, assets.Path("pause.mid"), TimeSpan::Zero,
                                               TimeSpan::FromSeconds(2), TimeSpan::FromSeconds(10))),
      playTrack_(std::make_shared<ASFObject>(device, assets.Path("play.ogg"), TimeSpan::Zero, TimeSpan::Zero,
                                             TimeSpan::FromSeconds(8))) {}

Music::~Music() {
  playTrack_->Dispose();
  pausePiece_->Dispose();
}

void Music::Follow(bool nowPaused) {
  if (nowPaused == paused_) return;
  if (nowPaused) {
    playTrack_->Stop();
    pausePiece_->Play();
  } else {
    pausePiece_->Stop();
    playTrack_->Play();
  }
  // Stored after the switch, so a call that throws leaves the old state remembered.
  paused_ = nowPaused;
}

}  // namespace Demo
