#include "Scene.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Assets.h"
#include "Hud.h"
#include "Random.h"

namespace Demo {

using namespace Orvane;

namespace {

constexpr int kReplayWidth = 160;
constexpr int kReplayHeight = 120;
constexpr double kReplaySeconds = 2.5;
constexpr int kAgeBands = 4;

// The four corners of a w x h quad centred on (cx, cy) and turned by
// `angle`, in Render's order: top-left, top-right, bottom-left, bottom-right.
void AddQuad(std::vector<PointF>& out, float cx, float cy, float w, float h, float angle = 0) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float xs[4] = {-w / 2, w / 2, -w / 2, w / 2};
  const float ys[4] = {-h / 2, -h / 2, h / 2, h / 2};
  for (int i = 0; i < 4; ++i) out.push_back({cx + xs[i] * c - ys[i] * s, cy + xs[i] * s + ys[i] * c});
}

std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

// How each kind of spark looks: its size and its colour (mask and light)
// when young; older bands are smaller and fainter.
struct SparkLook {
  float size;
  Color mask;
  Color light;
};

SparkLook LookOf(ParticleKind kind) {
  switch (kind) {
    case ParticleKind::Flash:
      return {56, Color::FromRgb(255, 240, 210), Color::FromArgb(0, 120, 70, 20)};
    case ParticleKind::Fire:
      return {14, Color::FromRgb(255, 170, 90), Color::FromArgb(0, 60, 20, 0)};
    case ParticleKind::Engine:
      return {7, Color::FromRgb(120, 190, 255), Color::FromArgb(0, 0, 30, 140)};
    case ParticleKind::Glitter:
      return {9, Color::FromRgb(150, 255, 150), Color::FromArgb(0, 40, 40, 160)};
  }
  return {};
}

}  // namespace

Scene::Scene(GraphicDevice& device, std::shared_ptr<GraphicDevice::RenderTargetArray> frames, const Assets& assets,
             Hud& hud)
    : device_(device), frames_(std::move(frames)), assets_(assets), hud_(hud),
      replay_(device.CreateRenderTarget(kReplayWidth, kReplayHeight)) {
  Random random(2024);
  for (int i = 0; i < 80; ++i) {
    const float depth = random.Uniform(0, 1);
    const auto shade = Byte(90 + 165 * depth);
    stars_.push_back({random.Uniform(0, Game::kWidth), random.Uniform(0, Game::kHeight), 20 + 100 * depth,
                      depth > 0.8f ? 2.0f : 1.0f, Color::FromRgb(shade, shade, Byte(shade + 30))});
  }
  // The trail starts from black.
  for (const auto& frame : *this->frames_) device.Fill(frame, Color::Black);
}

void Scene::Note(const std::vector<GameEvent>& events, const Game& game) {
  for (const GameEvent& e : events) {
    if (e.kind != EventKind::ShipHit) continue;
    // Buffer 2 shows the frame before the last one: the rock still short
    // of the ship. Blt scales it into the replay.
    device_.Blt(replay_, Rectangle::Empty, (*frames_)[2], Rectangle::Empty);
    replayUntil_ = game.Time() + kReplaySeconds;
  }
}

void Scene::Draw(const Game& game) {
  grey_ = game.Paused();
  device_.SetMonotoneMode(grey_);
  device_.BeginScene();
  DrawTrail();
  DrawStars(game.Time());
  DrawPickups(game);
  DrawRocks(game);
  DrawShots(game);
  DrawParticles(game);
  DrawShip(game);
  DrawReplay(game);
  hud_.Draw();
  device_.EndScene();
}

void Scene::DrawTrail() {
  device_.Blt((*frames_)[0], Rectangle::Empty, (*frames_)[1], Rectangle::Empty);
  // Fading towards near black with a strong alpha: a weak fade would leave
  // old trails stuck a shade above the background.
  device_.Paint(nullptr, Color::FromArgb(130, 0, 2, 12));
}

// Untextured quads; the trail stretches them into streaks.
void Scene::DrawStars(double time) {
  std::vector<PointF> quad;
  for (const Star& star : stars_) {
    const float y = static_cast<float>(std::fmod(star.y + star.speed * time, double{Game::kHeight}));
    quad.clear();
    AddQuad(quad, star.x, y, star.size, star.size);
    device_.Paint(quad, star.colour);
  }
}

// Glowing stars worth a life, brightened by a light that pulses.
void Scene::DrawPickups(const Game& game) {
  if (game.Pickups().empty()) return;
  device_.PrepareSource(assets_.spark);
  std::vector<PointF> quad;
  for (const Pickup& p : game.Pickups()) {
    const float pulse = 0.5f + 0.5f * std::sin(p.age * 8);
    quad.clear();
    AddQuad(quad, p.x, p.y, 26 + 6 * pulse, 26 + 6 * pulse, p.age * 2);
    device_.Render(quad, Rectangle::Empty, Color::FromRgb(140, 255, 140), Light(Color::FromArgb(0, 0, Byte(90 * pulse), 0)));
  }
  device_.UnprepareSource();
}

// Turned by their spin, tinted by their colour, flashing white when hit.
void Scene::DrawRocks(const Game& game) {
  device_.PrepareSource(assets_.rock);
  std::vector<PointF> quad;
  for (const Rock& rock : game.Rocks()) {
    const float size = Game::kRockSprite * rock.scale;
    quad.clear();
    AddQuad(quad, rock.x, rock.y, size, size, rock.angle);
    const Color light = rock.flash > 0 ? Color::FromArgb(0, 200, 200, 200) : Color::Empty;
    device_.Render(quad, Rectangle::Empty, rock.tint, Light(light));
  }
  device_.UnprepareSource();
}

void Scene::DrawShots(const Game& game) {
  if (game.Shots().empty()) return;
  device_.PrepareSource(assets_.spark);
  std::vector<PointF> quads;
  for (const Shot& s : game.Shots()) AddQuad(quads, s.x, s.y, 6, 22);
  device_.RenderBatch(quads, Rectangle::Empty, Color::FromRgb(140, 255, 255), Light(Color::FromArgb(0, 0, 40, 200)));
  device_.UnprepareSource();
}

// One batch per kind and age band: a batch shares its mask and light.
void Scene::DrawParticles(const Game& game) {
  if (game.Particles().empty()) return;
  device_.PrepareSource(assets_.spark);
  std::vector<PointF> quads;
  for (ParticleKind kind : {ParticleKind::Engine, ParticleKind::Flash, ParticleKind::Fire, ParticleKind::Glitter}) {
    const SparkLook look = LookOf(kind);
    for (int band = 0; band < kAgeBands; ++band) {
      quads.clear();
      const float fade = 1.0f - static_cast<float>(band) / kAgeBands;
      const float size = look.size * (0.4f + 0.6f * fade);
      for (const Particle& p : game.Particles()) {
        if (p.kind != kind || std::min(static_cast<int>(p.age / p.life * kAgeBands), kAgeBands - 1) != band) continue;
        AddQuad(quads, p.x, p.y, size, size);
      }
      if (quads.empty()) continue;
      device_.RenderBatch(quads, Rectangle::Empty, Color::FromArgb(Byte(255 * fade), look.mask), Light(look.light));
    }
  }
  device_.UnprepareSource();
}

// The sprite unscaled at whole pixels, so it shows exactly its texels;
// after a hit it blinks and glows while it cannot be hit again.
void Scene::DrawShip(const Game& game) {
  if (game.Over()) return;
  const Ship& ship = game.Player();
  Color light = Color::Empty;
  if (ship.invulnerable > 0) {
    if (std::fmod(ship.invulnerable, 0.25f) < 0.08f) return;
    light = Color::FromArgb(0, 90, 60, 0);
  }
  std::vector<PointF> quad;
  AddQuad(quad, std::round(ship.x), std::round(ship.y), 48, 48);
  device_.PrepareSource(assets_.ship);
  device_.Render(quad, Rectangle::Empty, Color::White, Light(light));
  device_.UnprepareSource();
}

void Scene::DrawReplay(const Game& game) {
  if (game.Time() >= replayUntil_) return;
  const Rectangle place{static_cast<int>(Game::kWidth) - kReplayWidth - 10, Hud::kStatusHeight + 8, kReplayWidth,
                        kReplayHeight};
  const float l = static_cast<float>(place.X) - 2, t = static_cast<float>(place.Y) - 2;
  const float r = l + kReplayWidth + 4, b = t + kReplayHeight + 4;
  const std::array<PointF, 4> border{PointF{l, t}, PointF{r, t}, PointF{l, b}, PointF{r, b}};
  device_.Paint(border, Color::FromRgb(255, 80, 60));
  device_.Blt((*frames_)[0], place, replay_, Rectangle::Empty);
}

}  // namespace Demo
