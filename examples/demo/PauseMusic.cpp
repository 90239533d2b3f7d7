/*
 * Plays one piece of music while the game is paused; the remembered state lets Follow run every
 * frame without starting the piece again.
 */
#include "PauseMusic.h"

#include "Assets.h"

namespace Demo {

using namespace Orvane;

PauseMusic::PauseMusic(AudioDevice& device, const Assets& assets)
    : music(std::make_shared<MIDIObject>(device, assets.Path("pause.mid"), TimeSpan::Zero,
                                         TimeSpan::FromSeconds(2), TimeSpan::FromSeconds(10))) {}

PauseMusic::~PauseMusic() { music->Dispose(); }

void PauseMusic::Follow(bool paused) {
  // Only a change of state gets past here.
  if (paused == playing) return;
  if (paused)
    music->Play();
  else
    music->Stop();
  playing = paused;
}

}  // namespace Demo
