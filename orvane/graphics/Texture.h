#pragma once
// A source of textured drawing: a 32-bit ARGB surface in the texture store,
// made by GraphicDevice::CreateTexture from a bitmap. PrepareSource binds it;
// Render and RenderBatch then draw quads from it.
#include "base/Export.h"
#include "orvane/graphics/GraphicObject.h"

namespace Orvane {

class ORVANE_API Texture : public GraphicObject {
 public:
  Texture(ComPtr<IDirectDrawSurface7>&& ddSurface, Orvane::Size surfaceSize, SurfaceKey);
  ~Texture() override;
};

}  // namespace Orvane
