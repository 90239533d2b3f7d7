#pragma once
// A texture the game can also paint on with a host Graphics, made by
// GraphicDevice::CreateGDITexture. Painting runs between GetGraphics and
// ReleaseGraphics, which the caller pairs; Clear wipes it. Drawn as a
// source, its alpha counts inverted: painted pixels (alpha 0) show with the
// mask's alpha, cleared ones (every byte 0xFF) leave the destination alone.
#include <memory>

#include "base/Export.h"
#include "orvane/graphics/Texture.h"

namespace Orvane {

class Graphics;

class ORVANE_API GDITexture : public Texture {
 public:
  GDITexture(ComPtr<IDirectDrawSurface7>&& ddSurface, Orvane::Size surfaceSize, SurfaceKey);
  ~GDITexture() override;

  // A Graphics painting on the texture; its device context stays out until
  // ReleaseGraphics.
  std::unique_ptr<Graphics> GetGraphics();
  // Gives the device context back and disposes `g`, the Graphics that
  // GetGraphics returned.
  void ReleaseGraphics(Graphics& g);
  // Sets every byte of every pixel to 0xFF.
  void Clear();
};

}  // namespace Orvane
