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
  static constexpr float Width = 640;
  static constexpr float Height = 480;
  static constexpr float ShipStartX = 320;
  static constexpr float ShipStartY = 400;
  static constexpr float ShipSpeed = 240;      // pixels per second
  static constexpr float ShipRadius = 16;
  static constexpr float ShotSpeed = 600;
  static constexpr float ShotInterval = 0.2f;  // seconds between shots while fire is held
  static constexpr float RockSprite = 64;      // the rock picture's size in pixels
  static constexpr int StartLives = 3;
  static constexpr int MaxLives = 5;

  explicit Game(std::uint32_t seed);

  // Advances the game by `dt` seconds. The pause control toggles the
  // pause; nothing moves while paused.
  std::vector<GameEvent> Update(const Controls& controls, float dt);

  bool Paused() const noexcept { return paused; }
  bool Over() const noexcept { return lives == 0; }
  int Score() const noexcept { return score; }
  int Lives() const noexcept { return lives; }
  // Seconds of play, not counting pauses.
  double Time() const noexcept { return time; }

  const Ship& Player() const noexcept { return ship; }
  const std::vector<Rock>& Rocks() const noexcept { return rocks; }
  const std::vector<Shot>& Shots() const noexcept { return shots; }
  const std::vector<Pickup>& Pickups() const noexcept { return pickups; }
  const std::vector<Particle>& Particles() const noexcept { return particles; }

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

  Random random;
  Ship ship{};
  std::vector<Rock> rocks;
  std::vector<Shot> shots;
  std::vector<Pickup> pickups;
  std::vector<Particle> particles;
  int score = 0;
  int lives = StartLives;
  bool paused = false;
  double time = 0;
  float untilRock = 0;
  float untilPickup = 0;
  float overFor = 0;  // seconds since the last life was lost
  float engineDebt = 0;
};

}  // namespace Demo
