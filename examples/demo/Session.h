#pragma once
// One game in a window: the form, the windowed graphic device with its
// frame history, the textures, the text, the sound effects and the game
// itself. Step runs one frame of it, whoever supplies the controls: the
// player (WindowRun) or the script (HeadlessRun).
#include <memory>
#include <string>
#include <vector>

#include "Assets.h"
#include "Game.h"
#include "Hud.h"
#include "Music.h"
#include "Scene.h"
#include "SoundEffects.h"
#include "host/Form.h"
#include "orvane/graphics/GraphicDevice.h"

namespace Demo {

class Session {
 public:
  // The fixed time step of the game: 60 frames per second.
  static constexpr float kStep = 1.0f / 60;
  static constexpr std::uint32_t kSeed = 7;

  explicit Session(const std::string& title);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Orvane::Form& Window() noexcept { return *form_; }
  const Game& State() const noexcept { return game_; }

  // Updates the game by one step, plays its sounds, draws and presents the
  // frame. `frameTime` is the text the status line shows for it.
  std::vector<GameEvent> RunFrame(const Controls& controls, const std::string& frameTime);

 private:
  std::string StatusText(const std::string& frameTime) const;
  void ShowBanner();

  std::shared_ptr<Orvane::Form> form_;
  std::shared_ptr<Orvane::GraphicDevice::RenderTargetArray> frames_;
  std::unique_ptr<Orvane::GraphicDevice> device_;
  std::unique_ptr<Assets> assets_;
  std::unique_ptr<Hud> hud_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<SoundEffects> sounds_;  // null when the sound cannot start
  std::unique_ptr<Music> music_;  // null without sound or music
  Game game_{kSeed};
};

}  // namespace Demo
