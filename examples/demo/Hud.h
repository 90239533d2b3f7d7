#pragma once
// The text over the game, painted with the host's Graphics and Font on two
// GDI textures: the status line along the top (score, lives, volumes, frame
// time) and a banner in the middle while the game is paused or over. Each
// is painted again only when its text changes.
#include <memory>
#include <string>

#include "orvane/graphics/GDITexture.h"
#include "orvane/graphics/GraphicDevice.h"

namespace Demo {

class Hud {
 public:
  static constexpr int StatusHeight = 24;
  static constexpr int BannerWidth = 360;
  static constexpr int BannerHeight = 72;

  explicit Hud(Orvane::GraphicDevice& device);

  void SetStatus(const std::string& text);
  // An empty title hides the banner.
  void SetBanner(const std::string& title, const std::string& hint);

  // Draws onto the current destination; no source may be prepared.
  void Draw();

 private:
  Orvane::GraphicDevice& device;
  std::shared_ptr<Orvane::GDITexture> status;
  std::shared_ptr<Orvane::GDITexture> banner;
  std::string statusText;
  std::string bannerText;
  bool bannerShown = false;
};

}  // namespace Demo
