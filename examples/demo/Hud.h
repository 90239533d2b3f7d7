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
  static constexpr int kStatusHeight = 24;
  static constexpr int kBannerWidth = 360;
  static constexpr int kBannerHeight = 72;

  explicit Hud(Orvane::GraphicDevice& device);

  void SetStatus(const std::string& text);
  // An empty title hides the banner.
  void SetBanner(const std::string& title, const std::string& hint);

  // Draws onto the current destination; no source may be prepared.
  void Draw();

 private:
  Orvane::GraphicDevice& device_;
  std::shared_ptr<Orvane::GDITexture> status_;
  std::shared_ptr<Orvane::GDITexture> banner_;
  std::string statusText_;
  std::string bannerText_;
  bool bannerShown_ = false;
};

}  // namespace Demo
