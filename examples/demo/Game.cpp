/*
 * Advances the game one step at a time: Update moves the ship and fires, spawns and moves
 * everything else, then settles the collisions on the new positions. Events go back to the caller
 * in the order they happened and are not kept. Chance comes from random_ alone, so adding or
 * reordering a draw changes the later ones for a given seed.
 */
#include "Game.h"

#include <algorithm>
#include <cmath>

namespace Demo {

using Orvane::Color;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr std::size_t kMaxParticles = 800;

// Rock colours: sand, rust, slate and moss, all light enough for the
// picture's shading to show through the tint.
constexpr Color kRockTints[] = {Color::FromRgb(255, 236, 200), Color::FromRgb(255, 170, 130),
                                Color::FromRgb(180, 200, 255), Color::FromRgb(200, 255, 180)};

// remove_if packs the survivors at the front in their old order and erase cuts the tail, one pass
// however many go. Iterators held into the vector do not survive it.
template <class T, class Predicate>
void RemoveIf(std::vector<T>& items, Predicate gone) {
  items.erase(std::remove_if(items.begin(), items.end(), gone), items.end());
}

// Compares squares, which spares the root; a pair exactly at the distance does not count as near.
bool Near(float ax, float ay, float bx, float by, float distance) {
  const float dx = ax - bx, dy = ay - by;
  return dx * dx + dy * dy < distance * distance;
}

// The rock picture's outline reaches 29 of its 32 pixels of radius.
float RockRadius(const Rock& rock) { return 29 * rock.scale; }

}  // namespace

// Restart grants two seconds of invulnerability, which the very first game does not get.
Game::Game(std::uint32_t seed) : random_(seed) {
  Restart();
  ship_.invulnerable = 0;
}

// particles_ is not cleared: whatever still glows runs out its own life.
void Game::Restart() {
  ship_ = Ship{kShipStartX, kShipStartY, 2.0f, 0};
  rocks_.clear();
  shots_.clear();
  pickups_.clear();
  score_ = 0;
  lives_ = kStartLives;
  untilRock_ = 0.3f;
  untilPickup_ = 7.0f;
  overFor_ = 0;
}

std::vector<GameEvent> Game::Update(const Controls& controls, float dt) {
  std::vector<GameEvent> events;
  // The toggle comes before the test, so the press that ends a pause already plays its own step.
  if (controls.pause) paused_ = !paused_;
  if (paused_) return events;
  time_ += dt;

  if (Over()) {
    overFor_ += dt;
    // A moment to see the end before fire starts a new game.
    if (controls.fire && overFor_ > 1.5f) Restart();
  } else {
    MoveShip(controls, dt, events);
    EmitEngine(dt);
  }
  SpawnThings(dt);
  MoveThings(dt);
  // Shots are settled before hits on the ship: a rock destroyed in this step can no longer strike
  // it. Pickups also come first, so a star caught on the last life makes two, and a rock in the
  // same step leaves one.
  ShootRocks(events);
  if (!Over()) {
    CatchPickups(events);
    HitShip(events);
  }
  return events;
}

void Game::MoveShip(const Controls& controls, float dt, std::vector<GameEvent>& events) {
  // Each axis is clamped by itself, so a full diagonal runs at about 339 pixels per second, not
  // 240.
  const float mx = std::clamp(controls.moveX, -1.0f, 1.0f);
  const float my = std::clamp(controls.moveY, -1.0f, 1.0f);
  ship_.x = std::clamp(ship_.x + mx * kShipSpeed * dt, 24.0f, kWidth - 24);
  ship_.y = std::clamp(ship_.y + my * kShipSpeed * dt, 160.0f, kHeight - 28);
  ship_.invulnerable = std::max(0.0f, ship_.invulnerable - dt);

  ship_.fireCooldown = std::max(0.0f, ship_.fireCooldown - dt);
  // The tolerance keeps the interval a whole number of fixed steps.
  if (controls.fire && ship_.fireCooldown < 1e-4f) {
    shots_.push_back({ship_.x, ship_.y - 24});
    events.push_back({EventKind::Shot, ship_.x, ship_.y - 24});
    ship_.fireCooldown = kShotInterval;
  }
}

void Game::SpawnThings(float dt) {
  untilRock_ -= dt;
  if (untilRock_ <= 0) {
    Rock rock{};
    rock.scale = random_.Uniform(0.45f, 1.0f);
    rock.hitPoints = rock.scale > 0.75f ? 2 : 1;
    rock.x = random_.Uniform(40, kWidth - 40);
    // The largest outline radius is 29 pixels, so a rock starts wholly above the field.
    rock.y = -40;
    rock.vx = random_.Uniform(-25, 25);
    // Rocks fall faster the longer the game goes on.
    rock.vy = random_.Uniform(70, 150) + static_cast<float>(std::min(time_, 120.0)) * 1.5f;
    rock.angle = random_.Uniform(0, 2 * kPi);
    rock.spin = random_.Uniform(-2.5f, 2.5f);
    // The modulo keeps the index within the table even if the draw comes out as 4.
    rock.tint = kRockTints[static_cast<int>(random_.Uniform(0, 4)) % 4];
    rocks_.push_back(rock);
    // The gap shrinks by 0.008 s for each second played: 0.47 s at 10 s, and the floor of 0.28 s
    // from 33.75 s on.
    untilRock_ = std::max(0.28f, 0.55f - static_cast<float>(time_) * 0.008f);
  }
  untilPickup_ -= dt;
  if (untilPickup_ <= 0) {
    pickups_.push_back({random_.Uniform(40, kWidth - 40), -20, 0});
    untilPickup_ = random_.Uniform(8, 12);
  }
}

void Game::MoveThings(float dt) {
  for (Rock& rock : rocks_) {
    rock.x += rock.vx * dt;
    rock.y += rock.vy * dt;
    rock.angle += rock.spin * dt;
    rock.flash = std::max(0.0f, rock.flash - dt);
  }
  RemoveIf(rocks_, [](const Rock& r) { return r.y > kHeight + 50 || r.x < -60 || r.x > kWidth + 60; });

  for (Shot& shot : shots_) shot.y -= kShotSpeed * dt;
  RemoveIf(shots_, [](const Shot& s) { return s.y < -20; });

  for (Pickup& pickup : pickups_) {
    pickup.age += dt;
    pickup.y += 90 * dt;
    // The sine drives the speed, not the position, so the star swings between its starting x and
    // about 27 pixels to the right (2 * 40 / 3).
    pickup.x += std::sin(pickup.age * 3) * 40 * dt;
  }
  RemoveIf(pickups_, [](const Pickup& p) { return p.y > kHeight + 20; });

  for (Particle& p : particles_) {
    p.age += dt;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    // At 1/60 s the factor is 0.97 per step; a step longer than about 0.56 s would make it
    // negative and send the sparks backwards.
    if (p.kind != ParticleKind::Engine) {
      // Sparks of an explosion slow down as they spread.
      p.vx *= 1 - 1.8f * dt;
      p.vy *= 1 - 1.8f * dt;
    }
  }
  RemoveIf(particles_, [](const Particle& p) { return p.age >= p.life; });
}

// A shot is spent on the first rock in the list that it touches, the oldest rather than the
// nearest. It climbs 10 pixels in a 1/60 s step, and even the smallest rock is hit within 17 (29 *
// 0.45 + 4).
void Game::ShootRocks(std::vector<GameEvent>& events) {
  for (auto shot = shots_.begin(); shot != shots_.end();) {
    // Only rocks already in sight can be hit.
    auto rock = std::find_if(rocks_.begin(), rocks_.end(), [&](const Rock& r) {
      return r.y > 0 && Near(shot->x, shot->y, r.x, r.y, RockRadius(r) + 4);
    });
    if (rock == rocks_.end()) {
      ++shot;
      continue;
    }
    // erase hands back the next shot, so the loop must not step again; rock points into the other
    // vector and stays valid.
    shot = shots_.erase(shot);
    if (--rock->hitPoints > 0) {
      rock->flash = 0.12f;
      continue;
    }
    score_ += rock->scale > 0.75f ? 20 : 10;
    Explode(rock->x, rock->y, 28);
    events.push_back({EventKind::Explosion, rock->x, rock->y});
    rocks_.erase(rock);
  }
}

void Game::CatchPickups(std::vector<GameEvent>& events) {
  for (auto pickup = pickups_.begin(); pickup != pickups_.end();) {
    if (!Near(pickup->x, pickup->y, ship_.x, ship_.y, kShipRadius + 12)) {
      ++pickup;
      continue;
    }
    score_ += 50;
    lives_ = std::min(lives_ + 1, kMaxLives);
    events.push_back({EventKind::Pickup, pickup->x, pickup->y});
    for (int i = 0; i < 16; ++i) {
      const float a = random_.Uniform(0, 2 * kPi), speed = random_.Uniform(30, 120);
      particles_.push_back({ParticleKind::Glitter, pickup->x, pickup->y, std::cos(a) * speed, std::sin(a) * speed, 0,
                            random_.Uniform(0.3f, 0.6f)});
    }
    pickup = pickups_.erase(pickup);
  }
}

// Takes at most one rock per call. A full-size rock hits within 38.9 pixels (26.1 + 12.8), less
// than the 45 of the full radii. Update does not call this at zero lives, so lives_ never goes
// negative.
void Game::HitShip(std::vector<GameEvent>& events) {
  if (ship_.invulnerable > 0) return;
  auto rock = std::find_if(rocks_.begin(), rocks_.end(), [&](const Rock& r) {
    return Near(ship_.x, ship_.y, r.x, r.y, RockRadius(r) * 0.9f + kShipRadius * 0.8f);
  });
  if (rock == rocks_.end()) return;
  Explode(rock->x, rock->y, 20);
  Explode(ship_.x, ship_.y, 40);
  rocks_.erase(rock);
  events.push_back({EventKind::ShipHit, ship_.x, ship_.y});
  --lives_;
  if (lives_ > 0) ship_.invulnerable = 2.0f;
}

void Game::Explode(float x, float y, int sparks) {
  // A few large, short-lived glows at the centre, then the sparks.
  for (int i = 0; i < 3 && particles_.size() < kMaxParticles; ++i)
    particles_.push_back({ParticleKind::Flash, x + random_.Uniform(-6, 6), y + random_.Uniform(-6, 6),
                          random_.Uniform(-15, 15), random_.Uniform(-15, 15), 0, random_.Uniform(0.2f, 0.35f)});
  for (int i = 0; i < sparks && particles_.size() < kMaxParticles; ++i) {
    const float a = random_.Uniform(0, 2 * kPi), speed = random_.Uniform(40, 240);
    particles_.push_back(
        {ParticleKind::Fire, x, y, std::cos(a) * speed, std::sin(a) * speed, 0, random_.Uniform(0.4f, 0.9f)});
  }
}

void Game::EmitEngine(float dt) {
  // Fractions carry over between steps: at 1/60 s each adds 0.75, which gives three particles
  // every four steps.
  engineDebt_ += dt * 45;
  for (; engineDebt_ >= 1 && particles_.size() < kMaxParticles; engineDebt_ -= 1)
    particles_.push_back({ParticleKind::Engine, ship_.x + random_.Uniform(-6, 6), ship_.y + 22,
                          random_.Uniform(-20, 20), random_.Uniform(120, 200), 0, random_.Uniform(0.18f, 0.32f)});
  // While the list is full the debt would pile up; the cap lets one particle out afterwards
  // instead of a burst.
  engineDebt_ = std::min(engineDebt_, 1.0f);
}

}  // namespace Demo
