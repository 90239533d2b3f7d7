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
    : form(std::make_shared<Form>(title, Size{static_cast<int>(Game::Width), static_cast<int>(Game::Height)})) {
  form->Show();
  form->Activate();
  device = std::make_unique<GraphicDevice>(static_cast<int>(Game::Width), static_cast<int>(Game::Height),
                                           Scene::Planes, frames);
  device->SetPresentTarget(form);
  assets = std::make_unique<Assets>(*device, Assets::DefaultFolder());
  hud = std::make_unique<Hud>(*device);
  scene = std::make_unique<Scene>(*device, frames, *assets, *hud);
  // The game is still a game without sound.
  try {
    sounds = std::make_unique<SoundEffects>(*form, *assets);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demo: playing without sound: %s\n", e.what());
  }
  // Nor does it need its music.
  try {
    if (sounds) music = std::make_unique<Music>(sounds->Device(), *assets);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demo: playing without music: %s\n", e.what());
  }
}

Session::~Session() {
  music.reset();
  sounds.reset();
  scene.reset();
  hud.reset();
  assets.reset();
  device->Dispose();
}

std::vector<GameEvent> Session::RunFrame(const Controls& controls, const std::string& frameTime) {
  if (sounds) {
    if (controls.masterStep) sounds->ChangeMasterVolume(controls.masterStep);
    if (controls.effectsStep) sounds->ChangeEffectsVolume(controls.effectsStep);
  }
  std::vector<GameEvent> events = game.Update(controls, Step);
  if (music) music->Follow(game.Paused());
  if (sounds)
    for (const GameEvent& e : events) sounds->Play(e.kind);

  scene->Note(events, game);
  hud->SetStatus(StatusText(frameTime));
  ShowBanner();
  scene->Draw(game);
  // A busy blitter drops this frame rather than waiting for it.
  device->Present();
  return events;
}

std::string Session::StatusText(const std::string& frameTime) const {
  char sound[48] = "SOUND OFF";
  if (sounds)
    std::snprintf(sound, sizeof sound, "VOL %d dB  FX %d dB", Decibels(sounds->MasterVolume()),
                  Decibels(sounds->EffectsVolume()));
  char text[160];
  std::snprintf(text, sizeof text, "SCORE %06d   LIVES %d   %s   %s", game.Score(), game.Lives(), sound,
                frameTime.c_str());
  return text;
}

void Session::ShowBanner() {
  if (game.Paused())
    hud->SetBanner("PAUSED", "P to play on");
  else if (game.Over())
    hud->SetBanner("GAME OVER", "Space or button 0 to play again");
  else
    hud->SetBanner("", "");
}

}  // namespace Demo
