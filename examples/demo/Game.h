#pragma once
// The rules of the demo game and everything that moves in it: a ship at the
// bottom of the field dodges and shoots the rocks that fall from the top,
// and catches the odd energy star. The game knows nothing of drawing or
// sound: Update advances it by one time step under the player's controls
// and reports what happened (a shot, an explosion, a pickup) as events for
// the sound effects and the log.
#include <cstdint>
#include <vector>

#include "Controls.h"
#include "Random.h"
#include "host/Color.h"

namespace Demo {

enum class EventKind { Shot, Explosion, Pickup, ShipHit };

struct GameEvent {
  EventKind kind;
  float x, y;
};

struct Ship {
  float x, y;
  float invulnerable;  // seconds of blinking left after a hit or a restart
  float fireCooldown;  // seconds until the next shot may leave
};

struct Rock {
  float x, y, vx, vy;
  float angle, spin;  // radians, radians per second
  float scale;        // of the 64-pixel sprite
  int hitPoints;
  float flash;        // seconds of brightening left after a hit
  Orvane::Color tint;
};

struct Shot {
  float x, y;
};

struct Pickup {
  float x, y, age;
};

enum class ParticleKind { Flash, Fire, Engine, Glitter };

struct Particle {
  ParticleKind kind;
  float x, y, vx, vy;
  float age, life;
};

class Game {
 public:
  static constexpr float kWidth = 640;
  static constexpr float kHeight = 480;
  static constexpr float kShipStartX = 320;
  static constexpr float kShipStartY = 400;
  static constexpr float kShipSpeed = 240;      // pixels per second
  static constexpr float kShipRadius = 16;
  static constexpr float kShotSpeed = 600;
  static constexpr float kShotInterval = 0.2f;  // seconds between shots while fire is held
  static constexpr float kRockSprite = 64;      // the rock picture's size in pixels
  static constexpr int kStartLives = 3;
  static constexpr int kMaxLives = 5;

  explicit Game(std::uint32_t seed);

  // Advances the game by `dt` seconds. The pause control toggles the
  // pause; nothing moves while paused.
  std::vector<GameEvent> Update(const Controls& controls, float dt);

  bool Paused() const noexcept { return paused_; }
  bool Over() const noexcept { return lives_ == 0; }
  int Score() const noexcept { return score_; }
  int Lives() const noexcept { return lives_; }
  // Seconds of play, not counting pauses.
  double Time() const noexcept { return time_; }

  const Ship& Player() const noexcept { return ship_; }
  const std::vector<Rock>& Rocks() const noexcept { return rocks_; }
  const std::vector<Shot>& Shots() const noexcept { return shots_; }
  const std::vector<Pickup>& Pickups() const noexcept { return pickups_; }
  const std::vector<Particle>& Particles() const noexcept { return particles_; }

 private:
  void Restart();
  void MoveShip(const Controls& controls, float dt, std::vector<GameEvent>& events);
  void SpawnThings(float dt);
  void MoveThings(float dt);
  void ShootRocks(std::vector<GameEvent>& events);
  void CatchPickups(std::vector<GameEvent>& events);
  void HitShip(std::vector<GameEvent>& events);
  void Explode(float x, float y, int sparks);
  void EmitEngine(float dt);

  Random random_;
  Ship ship_{};
  std::vector<Rock> rocks_;
  std::vector<Shot> shots_;
  std::vector<Pickup> pickups_;
  std::vector<Particle> particles_;
  int score_ = 0;
  int lives_ = kStartLives;
  bool paused_ = false;
  double time_ = 0;
  float untilRock_ = 0;
  float untilPickup_ = 0;
  float overFor_ = 0;  // seconds since the last life was lost
  float engineDebt_ = 0;
};

}  // namespace Demo
