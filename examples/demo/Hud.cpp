/*
 * Keeps the text in two textures and lays them over the game. The setters repaint a texture only
 * when its text differs from the remembered one, so they can be called every frame; Draw then just
 * places what is there, each over a dark quad of the same size.
 */
#include "Hud.h"

#include "Game.h"
#include "host/Font.h"
#include "host/Graphics.h"

namespace Demo {

using namespace Orvane;

namespace {

constexpr Color kStatusColour = Color::FromRgb(255, 230, 120);
constexpr Color kTitleColour = Color::FromRgb(255, 255, 255);
constexpr Color kHintColour = Color::FromRgb(150, 220, 255);

// The texture's corners on the screen, in Render's order.
void Place(PointF (&quad)[4], float left, float top, Size size) {
  // Row by row, left before right, not round the edge: swapping the last two corners would twist
  // the picture.
  const float right = left + static_cast<float>(size.Width), bottom = top + static_cast<float>(size.Height);
  quad[0] = {left, top};
  quad[1] = {right, top};
  quad[2] = {left, bottom};
  quad[3] = {right, bottom};
}

}  // namespace

// The device is held by reference and must outlive the Hud.
Hud::Hud(GraphicDevice& device)
    : device_(device),
      status_(device.CreateGDITexture(static_cast<int>(Game::kWidth), kStatusHeight)),
      banner_(device.CreateGDITexture(kBannerWidth, kBannerHeight)) {}

void Hud::SetStatus(const std::string& text) {
  if (text == statusText_) return;
  statusText_ = text;
  status_->Clear();
  auto g = status_->GetGraphics();
  g->DrawString(text, Font("DejaVu Sans Mono", 11, FontStyle::Bold), kStatusColour, PointF{8, 3});
  status_->ReleaseGraphics(*g);
}

// Title and hint are compared as one string. Even two empty ones give a newline, so the first call
// gets past the comparison.
void Hud::SetBanner(const std::string& title, const std::string& hint) {
  const std::string text = title + "\n" + hint;
  if (text == bannerText_) return;
  bannerText_ = text;
  bannerShown_ = !title.empty();
  banner_->Clear();
  if (!bannerShown_) return;
  auto g = banner_->GetGraphics();
  const Font titleFont("DejaVu Sans", 24, FontStyle::Bold);
  const Font hintFont("DejaVu Sans", 11);
  const SizeF titleSize = g->MeasureString(title, titleFont);
  const SizeF hintSize = g->MeasureString(hint, hintFont);
  // Centred by the measured width: a title 200 wide starts at (360 - 200) / 2 = 80.
  g->DrawString(title, titleFont, kTitleColour, PointF{(kBannerWidth - titleSize.Width) / 2, 4});
  g->DrawString(hint, hintFont, kHintColour, PointF{(kBannerWidth - hintSize.Width) / 2, 46});
  banner_->ReleaseGraphics(*g);
}

void Hud::Draw() {
  PointF quad[4];
  Place(quad, 0, 0, status_->Size());
  // A dark strip under the status line keeps it readable over the rocks.
  device_.Paint(quad, Color::FromArgb(150, 0, 0, 0));
  device_.PrepareSource(status_);
  device_.Render(quad, Rectangle::Empty, Color::White, Color::Empty);
  device_.UnprepareSource();

  if (!bannerShown_) return;
  // Centres the banner in the 640x480 field, with its top left corner at 140, 204.
  Place(quad, (Game::kWidth - kBannerWidth) / 2, (Game::kHeight - kBannerHeight) / 2, banner_->Size());
  device_.Paint(quad, Color::FromArgb(170, 10, 14, 40));
  device_.PrepareSource(banner_);
  device_.Render(quad, Rectangle::Empty, Color::White, Color::Empty);
  device_.UnprepareSource();
}

}  // namespace Demo
