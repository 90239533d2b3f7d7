#pragma once
// Base of everything the graphics side draws from or into: one DirectDraw
// surface and the size it was made with. Textures, GDI textures and render
// targets are made by GraphicDevice and belong to the game, which disposes
// them; one that is dropped undisposed releases its surface at the end of
// its life.
#include "host/Geometry.h"
#include "orvane/graphics/platform/DirectDraw7.h"
#include "orvane/lifetime/DisposableObject.h"
#include "orvane/platform/ComPtr.h"

namespace Orvane {

class GraphicDevice;

// Surface objects are made only by the device: their constructors take this
// key, which only GraphicDevice can make.
class SurfaceKey {
  friend class GraphicDevice;
  SurfaceKey() = default;
};

class GraphicObject : public DisposableObject {
 public:
  // The size given at construction. Not guarded: it answers after disposal.
  Orvane::Size Size() const noexcept { return surfaceSize; }

  // The wrapped surface, without adding a count. Raises
  // ObjectDisposedException once the surface has been released.
  IDirectDrawSurface7* GetDDSurface() const;

 protected:
  // Takes over the one counted reference held in `ddSurface`.
  GraphicObject(ComPtr<IDirectDrawSurface7>&& ddSurface, Orvane::Size surfaceSize);

  void DisposeImpl(bool disposing) override;

 private:
  ComPtr<IDirectDrawSurface7> ddSurface;
  Orvane::Size surfaceSize;
};

}  // namespace Orvane
