#pragma once
// The sprites example's scene: its textures, the moving sprites, and how one
// frame is drawn. Each frame starts from the previous one (back buffer 1 of
// the device's frame history), darkened, so everything that moves leaves a
// fading trail; a small replay in the corner shows the frame from a few
// presents ago.
#include <memory>
#include <vector>

#include "orvane/graphics/GDITexture.h"
#include "orvane/graphics/GraphicDevice.h"
#include "orvane/graphics/RenderTarget.h"
#include "orvane/graphics/Texture.h"

namespace Sprites {

class SpriteScene {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  // Frames kept: the current one, the previous one for the trail, and the
  // older ones for the replay.
  static constexpr int kPlanes = 8;

  SpriteScene(Orvane::GraphicDevice& device, std::shared_ptr<Orvane::GraphicDevice::RenderTargetArray> frames);

  // Draws the frame at `seconds` since the start.
  void Draw(double seconds, bool monotone);

 private:
  void DrawBalls(double seconds);
  void DrawShips(double seconds);
  void DrawCaption(double seconds, bool monotone);
  void PaintCaption(double seconds, bool monotone);

  Orvane::GraphicDevice& device_;
  std::shared_ptr<Orvane::GraphicDevice::RenderTargetArray> frames_;
  std::shared_ptr<Orvane::Texture> ball_;
  std::shared_ptr<Orvane::Texture> ship_;
  std::shared_ptr<Orvane::GDITexture> caption_;
  int captionSecond_ = -1;
};

}  // namespace Sprites
