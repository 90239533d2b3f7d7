#include "Game.h"

#include <algorithm>
#include <cmath>

namespace Demo {

using Orvane::Color;

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr std::size_t MaxParticles = 800;

// Rock colours: sand, rust, slate and moss, all light enough for the
// picture's shading to show through the tint.
constexpr Color RockTints[] = {Color::FromRgb(255, 236, 200), Color::FromRgb(255, 170, 130),
                               Color::FromRgb(180, 200, 255), Color::FromRgb(200, 255, 180)};

template <class T, class Predicate>
void RemoveIf(std::vector<T>& items, Predicate gone) {
  items.erase(std::remove_if(items.begin(), items.end(), gone), items.end());
}

bool Near(float ax, float ay, float bx, float by, float distance) {
  const float dx = ax - bx, dy = ay - by;
  return dx * dx + dy * dy < distance * distance;
}

// The rock picture's outline reaches 29 of its 32 pixels of radius.
float RockRadius(const Rock& rock) { return 29 * rock.scale; }

}  // namespace

Game::Game(std::uint32_t seed) : random(seed) {
  Restart();
  ship.invulnerable = 0;
}

void Game::Restart() {
  ship = Ship{ShipStartX, ShipStartY, 2.0f, 0};
  rocks.clear();
  shots.clear();
  pickups.clear();
  score = 0;
  lives = StartLives;
  untilRock = 0.3f;
  untilPickup = 7.0f;
  overFor = 0;
}

std::vector<GameEvent> Game::Update(const Controls& controls, float dt) {
  std::vector<GameEvent> events;
  if (controls.pause) paused = !paused;
  if (paused) return events;
  time += dt;

  if (Over()) {
    overFor += dt;
    // A moment to see the end before fire starts a new game.
    if (controls.fire && overFor > 1.5f) Restart();
  } else {
    MoveShip(controls, dt, events);
    EmitEngine(dt);
  }
  SpawnThings(dt);
  MoveThings(dt);
  ShootRocks(events);
  if (!Over()) {
    CatchPickups(events);
    HitShip(events);
  }
  return events;
}

void Game::MoveShip(const Controls& controls, float dt, std::vector<GameEvent>& events) {
  const float mx = std::clamp(controls.moveX, -1.0f, 1.0f);
  const float my = std::clamp(controls.moveY, -1.0f, 1.0f);
  ship.x = std::clamp(ship.x + mx * ShipSpeed * dt, 24.0f, Width - 24);
  ship.y = std::clamp(ship.y + my * ShipSpeed * dt, 160.0f, Height - 28);
  ship.invulnerable = std::max(0.0f, ship.invulnerable - dt);

  ship.fireCooldown = std::max(0.0f, ship.fireCooldown - dt);
  // The tolerance keeps the interval a whole number of fixed steps.
  if (controls.fire && ship.fireCooldown < 1e-4f) {
    shots.push_back({ship.x, ship.y - 24});
    events.push_back({EventKind::Shot, ship.x, ship.y - 24});
    ship.fireCooldown = ShotInterval;
  }
}

void Game::SpawnThings(float dt) {
  untilRock -= dt;
  if (untilRock <= 0) {
    Rock rock{};
    rock.scale = random.Uniform(0.45f, 1.0f);
    rock.hitPoints = rock.scale > 0.75f ? 2 : 1;
    rock.x = random.Uniform(40, Width - 40);
    rock.y = -40;
    rock.vx = random.Uniform(-25, 25);
    // Rocks fall faster the longer the game goes on.
    rock.vy = random.Uniform(70, 150) + static_cast<float>(std::min(time, 120.0)) * 1.5f;
    rock.angle = random.Uniform(0, 2 * Pi);
    rock.spin = random.Uniform(-2.5f, 2.5f);
    rock.tint = RockTints[static_cast<int>(random.Uniform(0, 4)) % 4];
    rocks.push_back(rock);
    untilRock = std::max(0.28f, 0.55f - static_cast<float>(time) * 0.008f);
  }
  untilPickup -= dt;
  if (untilPickup <= 0) {
    pickups.push_back({random.Uniform(40, Width - 40), -20, 0});
    untilPickup = random.Uniform(8, 12);
  }
}

void Game::MoveThings(float dt) {
  for (Rock& rock : rocks) {
    rock.x += rock.vx * dt;
    rock.y += rock.vy * dt;
    rock.angle += rock.spin * dt;
    rock.flash = std::max(0.0f, rock.flash - dt);
  }
  RemoveIf(rocks, [](const Rock& r) { return r.y > Height + 50 || r.x < -60 || r.x > Width + 60; });

  for (Shot& shot : shots) shot.y -= ShotSpeed * dt;
  RemoveIf(shots, [](const Shot& s) { return s.y < -20; });

  for (Pickup& pickup : pickups) {
    pickup.age += dt;
    pickup.y += 90 * dt;
    pickup.x += std::sin(pickup.age * 3) * 40 * dt;
  }
  RemoveIf(pickups, [](const Pickup& p) { return p.y > Height + 20; });

  for (Particle& p : particles) {
    p.age += dt;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    if (p.kind != ParticleKind::Engine) {
      // Sparks of an explosion slow down as they spread.
      p.vx *= 1 - 1.8f * dt;
      p.vy *= 1 - 1.8f * dt;
    }
  }
  RemoveIf(particles, [](const Particle& p) { return p.age >= p.life; });
}

void Game::ShootRocks(std::vector<GameEvent>& events) {
  for (auto shot = shots.begin(); shot != shots.end();) {
    // Only rocks already in sight can be hit.
    auto rock = std::find_if(rocks.begin(), rocks.end(), [&](const Rock& r) {
      return r.y > 0 && Near(shot->x, shot->y, r.x, r.y, RockRadius(r) + 4);
    });
    if (rock == rocks.end()) {
      ++shot;
      continue;
    }
    shot = shots.erase(shot);
    if (--rock->hitPoints > 0) {
      rock->flash = 0.12f;
      continue;
    }
    score += rock->scale > 0.75f ? 20 : 10;
    Explode(rock->x, rock->y, 28);
    events.push_back({EventKind::Explosion, rock->x, rock->y});
    rocks.erase(rock);
  }
}

void Game::CatchPickups(std::vector<GameEvent>& events) {
  for (auto pickup = pickups.begin(); pickup != pickups.end();) {
    if (!Near(pickup->x, pickup->y, ship.x, ship.y, ShipRadius + 12)) {
      ++pickup;
      continue;
    }
    score += 50;
    lives = std::min(lives + 1, MaxLives);
    events.push_back({EventKind::Pickup, pickup->x, pickup->y});
    for (int i = 0; i < 16; ++i) {
      const float a = random.Uniform(0, 2 * Pi), speed = random.Uniform(30, 120);
      particles.push_back({ParticleKind::Glitter, pickup->x, pickup->y, std::cos(a) * speed, std::sin(a) * speed, 0,
                           random.Uniform(0.3f, 0.6f)});
    }
    pickup = pickups.erase(pickup);
  }
}

void Game::HitShip(std::vector<GameEvent>& events) {
  if (ship.invulnerable > 0) return;
  auto rock = std::find_if(rocks.begin(), rocks.end(), [&](const Rock& r) {
    return Near(ship.x, ship.y, r.x, r.y, RockRadius(r) * 0.9f + ShipRadius * 0.8f);
  });
  if (rock == rocks.end()) return;
  Explode(rock->x, rock->y, 20);
  Explode(ship.x, ship.y, 40);
  rocks.erase(rock);
  events.push_back({EventKind::ShipHit, ship.x, ship.y});
  --lives;
  if (lives > 0) ship.invulnerable = 2.0f;
}

void Game::Explode(float x, float y, int sparks) {
  // A few large, short-lived glows at the centre, then the sparks.
  for (int i = 0; i < 3 && particles.size() < MaxParticles; ++i)
    particles.push_back({ParticleKind::Flash, x + random.Uniform(-6, 6), y + random.Uniform(-6, 6),
                         random.Uniform(-15, 15), random.Uniform(-15, 15), 0, random.Uniform(0.2f, 0.35f)});
  for (int i = 0; i < sparks && particles.size() < MaxParticles; ++i) {
    const float a = random.Uniform(0, 2 * Pi), speed = random.Uniform(40, 240);
    particles.push_back(
        {ParticleKind::Fire, x, y, std::cos(a) * speed, std::sin(a) * speed, 0, random.Uniform(0.4f, 0.9f)});
  }
}

void Game::EmitEngine(float dt) {
  engineDebt += dt * 45;
  for (; engineDebt >= 1 && particles.size() < MaxParticles; engineDebt -= 1)
    particles.push_back({ParticleKind::Engine, ship.x + random.Uniform(-6, 6), ship.y + 22, random.Uniform(-20, 20),
                         random.Uniform(120, 200), 0, random.Uniform(0.18f, 0.32f)});
  engineDebt = std::min(engineDebt, 1.0f);
}

}  // namespace Demo
