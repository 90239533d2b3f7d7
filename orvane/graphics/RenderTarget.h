#pragma once
// A surface the 3-D device draws into, in the display's format: the device's
// back buffers, and the extra targets made by CreateRenderTarget.
// SetDestination points drawing at one; Blt copies between them.
#include "base/Export.h"
#include "orvane/graphics/GraphicObject.h"

namespace Orvane {

class ORVANE_API RenderTarget final : public GraphicObject {
 public:
  RenderTarget(ComPtr<IDirectDrawSurface7>&& ddSurface, Orvane::Size surfaceSize, SurfaceKey);
  ~RenderTarget() override;
};

}  // namespace Orvane
