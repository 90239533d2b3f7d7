#pragma once
// Draws the game into the device's back buffer 0, one frame per call.
//
// The device is windowed with three back buffers, and Present shifts them:
// afterwards buffer 1 holds the frame just shown and buffer 2 the one
// before it. Each frame starts from buffer 1, darkened, so everything that
// moves leaves a fading trail; when the ship is hit, buffer 2 (the moment
// just before the impact) is kept, scaled down, and shown as a replay in
// the corner for a while.
//
// On top come the stars (untextured quads), the energy stars, the spinning
// and tinted rocks, the shots, the sparks (one batch per colour and age)
// and the ship, then the Hud. While the game is paused everything is drawn
// in grey (monotone mode), without the light colours.
#include <memory>
#include <vector>

#include "Game.h"
#include "orvane/graphics/GraphicDevice.h"
#include "orvane/graphics/RenderTarget.h"

namespace Demo {

class Assets;
class Hud;

class Scene {
 public:
  static constexpr int kPlanes = 3;

  Scene(Orvane::GraphicDevice& device, std::shared_ptr<Orvane::GraphicDevice::RenderTargetArray> frames,
        const Assets& assets, Hud& hud);

  // The events of the update that comes before the next Draw.
  void Note(const std::vector<GameEvent>& events, const Game& game);
  void Draw(const Game& game);

 private:
  struct Star {
    float x, y, speed, size;
    Orvane::Color colour;
  };

  // The light colour to brighten with: none while grey, since light is
  // added after the grey has been formed and would colour it again.
  Orvane::Color Light(Orvane::Color light) const { return grey_ ? Orvane::Color::Empty : light; }
  void DrawTrail();
  void DrawStars(double time);
  void DrawPickups(const Game& game);
  void DrawRocks(const Game& game);
  void DrawShots(const Game& game);
  void DrawParticles(const Game& game);
  void DrawShip(const Game& game);
  void DrawReplay(const Game& game);

  Orvane::GraphicDevice& device_;
  std::shared_ptr<Orvane::GraphicDevice::RenderTargetArray> frames_;
  const Assets& assets_;
  Hud& hud_;
  std::vector<Star> stars_;
  std::shared_ptr<Orvane::RenderTarget> replay_;
  double replayUntil_ = -1;  // game time until which the replay shows
  bool grey_ = false;
};

}  // namespace Demo
