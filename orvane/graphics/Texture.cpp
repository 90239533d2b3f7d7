/*
 * Passes the surface to the base class and calls EndOfLife from its own destructor, before the
 * base part is destroyed.
 */
#include "orvane/graphics/Texture.h"
#include "orvane/graphics/platform/Direct3D7.h"
#include "orvane/graphics/platform/DirectDraw7.h"

#include <utility>

namespace Orvane {

Texture::Texture(ComPtr<IDirectDrawSurface7>&& ddSurface, Orvane::Size surfaceSize, SurfaceKey)
    : GraphicObject(std::move(ddSurface), surfaceSize) {}

Texture::~Texture() { EndOfLife(); }

}  // namespace Orvane
