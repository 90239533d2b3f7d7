#include "orvane/graphics/GraphicObject.h"

#include <utility>

namespace Orvane {

GraphicObject::GraphicObject(ComPtr<IDirectDrawSurface7>&& ddSurface, Orvane::Size surfaceSize) {
  Guarded([&] {
    this->ddSurface = std::move(ddSurface);
    this->surfaceSize = surfaceSize;
  });
}

IDirectDrawSurface7* GraphicObject::GetDDSurface() const {
  ThrowIfDisposed();
  return ddSurface.Get();
}

void GraphicObject::DisposeImpl(bool disposing) {
  ddSurface.Reset();
  DisposableObject::DisposeImpl(disposing);
}

}  // namespace Orvane
