#include "SpriteScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "host/Bitmap.h"
#include "host/Font.h"
#include "host/Graphics.h"

namespace Sprites {

using namespace Orvane;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A white ball with a soft edge, so a tint shows as the ball's colour.
Bitmap MakeBall(int size) {
  Bitmap bitmap(size, size);
  const double r = size / 2.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double d = std::hypot(x + 0.5 - r, y + 0.5 - r) / r;
      const double edge = std::clamp((1.0 - d) * 4.0, 0.0, 1.0);
      const auto shade = static_cast<std::uint8_t>(255 - 90 * d * d);
      bitmap.SetPixel(x, y, Color::FromArgb(static_cast<std::uint8_t>(255 * edge), shade, shade, shade));
    }
  return bitmap;
}

// An arrow on a magenta background that the colour key makes transparent.
Bitmap MakeShip(int size) {
  Bitmap bitmap(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int dx = std::abs(2 * x + 1 - size);
      const bool body = 2 * y >= dx && y < size - size / 6;
      const bool stripe = body && (y / 4) % 2 == 0;
      bitmap.SetPixel(x, y, !body ? Color::Magenta : stripe ? Color::Orange : Color::FromRgb(60, 120, 220));
    }
  return bitmap;
}

// The four corners of a w x h quad centred on (cx, cy), turned by `angle`,
// in the order top-left, top-right, bottom-left, bottom-right.
void Corners(std::vector<PointF>& out, double cx, double cy, double w, double h, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double xs[4] = {-w / 2, w / 2, -w / 2, w / 2};
  const double ys[4] = {-h / 2, -h / 2, h / 2, h / 2};
  for (int i = 0; i < 4; ++i)
    out.push_back({static_cast<float>(cx + xs[i] * c - ys[i] * s), static_cast<float>(cy + xs[i] * s + ys[i] * c)});
}

std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); }

}  // namespace

SpriteScene::SpriteScene(GraphicDevice& device, std::shared_ptr<GraphicDevice::RenderTargetArray> frames)
    : device_(device), frames_(std::move(frames)) {
  Bitmap ballPicture = MakeBall(32);
  ball_ = device.CreateTexture(ballPicture, Color::Empty);
  Bitmap shipPicture = MakeShip(48);
  ship_ = device.CreateTexture(shipPicture, Color::Magenta);
  caption_ = device.CreateGDITexture(320, 40);
}

void SpriteScene::Draw(double seconds, bool monotone) {
  const auto& chain = *frames_;
  device_.SetMonotoneMode(monotone);
  device_.BeginScene();
  // The previous frame, darkened: the trail.
  device_.Blt(chain[0], Rectangle::Empty, chain[1], Rectangle::Empty);
  device_.Paint(nullptr, Color::FromArgb(48, 0, 0, 24));
  DrawBalls(seconds);
  DrawShips(seconds);
  DrawCaption(seconds, monotone);
  device_.EndScene();
  // A replay of an older frame in the corner, scaled down.
  device_.Blt(chain[0], Rectangle{kWidth - 168, kHeight - 128, 160, 120}, chain.back(), Rectangle::Empty);
}

// A ring of tinted balls in one batch, and a pulsing bright one.
void SpriteScene::DrawBalls(double seconds) {
  std::vector<PointF> quads;
  for (int i = 0; i < 12; ++i) {
    const double a = seconds * 0.8 + i * 2 * kPi / 12;
    Corners(quads, kWidth / 2.0 + 170 * std::cos(a), kHeight / 2.0 + 130 * std::sin(a), 28, 28, 0);
  }
  device_.PrepareSource(ball_);
  device_.RenderBatch(quads, Rectangle::Empty, Color::FromArgb(230, 80, 200, 255), Color::Empty);
  // Brightened by a light colour that comes and goes.
  std::vector<PointF> centre;
  Corners(centre, kWidth / 2.0, kHeight / 2.0, 64, 64, 0);
  const std::uint8_t glow = Byte(120 + 120 * std::sin(seconds * 3));
  device_.Render(centre, Rectangle::Empty, Color::FromArgb(255, 255, 120, 40), Color::FromArgb(0, glow, glow, 0));
  device_.UnprepareSource();
}

// Rotating ships, one fading in and out.
void SpriteScene::DrawShips(double seconds) {
  device_.PrepareSource(ship_);
  for (int i = 0; i < 3; ++i) {
    std::vector<PointF> quad;
    const double a = -seconds * 1.3 + i * 2 * kPi / 3;
    Corners(quad, kWidth / 2.0 + 90 * std::cos(a), kHeight / 2.0 + 90 * std::sin(a), 48, 48, a + kPi);
    if (i == 0)
      device_.Render(quad, Rectangle::Empty, Byte(127.5 + 127.5 * std::sin(seconds * 2)));
    else
      device_.Render(quad, Rectangle::Empty, i == 1 ? Color::White : Color::FromRgb(255, 255, 140), Color::Empty);
  }
  device_.UnprepareSource();
}

void SpriteScene::DrawCaption(double seconds, bool monotone) {
  PaintCaption(seconds, monotone);
  const PointF quad[4] = {{8, 8}, {328, 8}, {8, 48}, {328, 48}};
  device_.PrepareSource(caption_);
  device_.Render(quad, Rectangle::Empty, Color::FromArgb(255, 255, 255, 255), Color::Empty);
  device_.UnprepareSource();
}

// New text once a second, painted with GDI on the caption texture.
void SpriteScene::PaintCaption(double seconds, bool monotone) {
  const int second = static_cast<int>(seconds);
  if (second == captionSecond_) return;
  captionSecond_ = second;
  caption_->Clear();
  auto g = caption_->GetGraphics();
  char text[96];
  std::snprintf(text, sizeof text, "Orvane sprites  %02d:%02d  %s", second / 60, second % 60,
                monotone ? "[M] monotone" : "[M] colour");
  g->DrawString(text, Font("DejaVu Sans", 14), Color::FromRgb(255, 240, 160), PointF{6, 8});
  caption_->ReleaseGraphics(*g);
}

}  // namespace Sprites
