/*
 * Adds no state to the base class; its destructor calls EndOfLife itself, while virtual calls
 * still reach this class.
 */
#include "orvane/graphics/RenderTarget.h"
#include "orvane/graphics/platform/Direct3D7.h"
#include "orvane/graphics/platform/DirectDraw7.h"

#include <utility>

namespace Orvane {

RenderTarget::RenderTarget(ComPtr<IDirectDrawSurface7>&& ddSurface, Orvane::Size surfaceSize, SurfaceKey)
    : GraphicObject(std::move(ddSurface), surfaceSize) {}

RenderTarget::~RenderTarget() { EndOfLife(); }

}  // namespace Orvane
