#include "Hud.h"

#include "Game.h"
#include "host/Font.h"
#include "host/Graphics.h"

namespace Demo {

using namespace Orvane;

namespace {

constexpr Color StatusColour = Color::FromRgb(255, 230, 120);
constexpr Color TitleColour = Color::FromRgb(255, 255, 255);
constexpr Color HintColour = Color::FromRgb(150, 220, 255);

// The texture's corners on the screen, in Render's order.
void Place(PointF (&quad)[4], float left, float top, Size size) {
  const float right = left + static_cast<float>(size.Width), bottom = top + static_cast<float>(size.Height);
  quad[0] = {left, top};
  quad[1] = {right, top};
  quad[2] = {left, bottom};
  quad[3] = {right, bottom};
}

}  // namespace

Hud::Hud(GraphicDevice& device)
    : device(device),
      status(device.CreateGDITexture(static_cast<int>(Game::Width), StatusHeight)),
      banner(device.CreateGDITexture(BannerWidth, BannerHeight)) {}

void Hud::SetStatus(const std::string& text) {
  if (text == statusText) return;
  statusText = text;
  status->Clear();
  auto g = status->GetGraphics();
  g->DrawString(text, Font("DejaVu Sans Mono", 11, FontStyle::Bold), StatusColour, PointF{8, 3});
  status->ReleaseGraphics(*g);
}

void Hud::SetBanner(const std::string& title, const std::string& hint) {
  const std::string text = title + "\n" + hint;
  if (text == bannerText) return;
  bannerText = text;
  bannerShown = !title.empty();
  banner->Clear();
  if (!bannerShown) return;
  auto g = banner->GetGraphics();
  const Font titleFont("DejaVu Sans", 24, FontStyle::Bold);
  const Font hintFont("DejaVu Sans", 11);
  const SizeF titleSize = g->MeasureString(title, titleFont);
  const SizeF hintSize = g->MeasureString(hint, hintFont);
  g->DrawString(title, titleFont, TitleColour, PointF{(BannerWidth - titleSize.Width) / 2, 4});
  g->DrawString(hint, hintFont, HintColour, PointF{(BannerWidth - hintSize.Width) / 2, 46});
  banner->ReleaseGraphics(*g);
}

void Hud::Draw() {
  PointF quad[4];
  Place(quad, 0, 0, status->Size());
  // A dark strip under the status line keeps it readable over the rocks.
  device.Paint(quad, Color::FromArgb(150, 0, 0, 0));
  device.PrepareSource(status);
  device.Render(quad, Rectangle::Empty, Color::White, Color::Empty);
  device.UnprepareSource();

  if (!bannerShown) return;
  Place(quad, (Game::Width - BannerWidth) / 2, (Game::Height - BannerHeight) / 2, banner->Size());
  device.Paint(quad, Color::FromArgb(170, 10, 14, 40));
  device.PrepareSource(banner);
  device.Render(quad, Rectangle::Empty, Color::White, Color::Empty);
  device.UnprepareSource();
}

}  // namespace Demo
