#include "orvane/graphics/Texture.h"

#include <utility>

namespace Orvane {

Texture::Texture(ComPtr<IDirectDrawSurface7>&& ddSurface, Orvane::Size surfaceSize, SurfaceKey)
    : GraphicObject(std::move(ddSurface), surfaceSize) {}

Texture::~Texture() { EndOfLife(); }

}  // namespace Orvane
