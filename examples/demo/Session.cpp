/*
 * Builds the window, graphics and sound once, then runs the game a frame at a time: volume steps
 * first, then the game update, whose events go to the effects and the scene before drawing and
 * presenting. Sound and music are optional, so their pointers are tested before use; the other
 * parts must all have been built.
 */
#include "Session.h"

#include <cmath>
#include <cstdio>
#include <exception>

namespace Demo {

using namespace Orvane;

namespace {

// A volume on the library's scale as decibels: 1 is 0 dB, 0 is -100 dB.
int Decibels(float volume) { return static_cast<int>(std::lround((volume - 1.0f) * 100.0f)); }

}  // namespace

Session::Session(const std::string& title)
    : form_(std::make_shared<Form>(title, Size{static_cast<int>(Game::kWidth), static_cast<int>(Game::kHeight)})) {
  form_->Show();
  form_->Activate();
  // frames_ is filled in here. The Scene constructor clears those buffers, so it has to come
  // later.
  device_ = std::make_unique<GraphicDevice>(static_cast<int>(Game::kWidth), static_cast<int>(Game::kHeight),
                                            Scene::kPlanes, frames_);
  device_->SetPresentTarget(form_);
  assets_ = std::make_unique<Assets>(*device_, Assets::DefaultFolder());
  hud_ = std::make_unique<Hud>(*device_);
  scene_ = std::make_unique<Scene>(*device_, frames_, *assets_, *hud_);
  // The game is still a game without sound.
  try {
    sounds_ = std::make_unique<SoundEffects>(*form_, *assets_);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demo: playing without sound: %s\n", e.what());
  }
  // Nor does it need its music.
  try {
    // The music plays on the device that sounds_ owns, so without sound there is no music either.
    if (sounds_) music_ = std::make_unique<Music>(sounds_->Device(), *assets_);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demo: playing without music: %s\n", e.what());
  }
}

// Users go before what they use: the music before the sound device, the scene before the text and
// textures it refers to. The resets are explicit because members would otherwise be destroyed only
// after this body, when the graphic device has already been disposed.
Session::~Session() {
  music_.reset();
  sounds_.reset();
  scene_.reset();
  hud_.reset();
  assets_.reset();
  device_->Dispose();
}

std::vector<GameEvent> Session::RunFrame(const Controls& controls, const std::string& frameTime) {
  if (sounds_) {
    if (controls.masterStep) sounds_->ChangeMasterVolume(controls.masterStep);
    if (controls.effectsStep) sounds_->ChangeEffectsVolume(controls.effectsStep);
  }
  std::vector<GameEvent> events = game_.Update(controls, kStep);
  if (music_) music_->Follow(game_.Paused());
  if (sounds_)
    for (const GameEvent& e : events) sounds_->Play(e.kind);

  // A ship hit copies an earlier frame out of the buffers, so this must run before Present shifts
  // them.
  scene_->Note(events, game_);
  hud_->SetStatus(StatusText(frameTime));
  ShowBanner();
  scene_->Draw(game_);
  // A busy blitter drops this frame rather than waiting for it.
  device_->Present();
  return events;
}

std::string Session::StatusText(const std::string& frameTime) const {
  // This text stays when there is no sound. With sound, a master volume of 0.95 reads as -5 dB.
  char sound[48] = "SOUND OFF";
  if (sounds_)
    std::snprintf(sound, sizeof sound, "VOL %d dB  FX %d dB", Decibels(sounds_->MasterVolume()),
                  Decibels(sounds_->EffectsVolume()));
  char text[160];
  std::snprintf(text, sizeof text, "SCORE %06d   LIVES %d   %s   %s", game_.Score(), game_.Lives(), sound,
                frameTime.c_str());
  return text;
}

// Pause is tested first, so it wins over a finished game.
void Session::ShowBanner() {
  if (game_.Paused())
    hud_->SetBanner("PAUSED", "P to play on");
  else if (game_.Over())
    hud_->SetBanner("GAME OVER", "Space or button 0 to play again");
  else
    hud_->SetBanner("", "");
}

}  // namespace Demo
