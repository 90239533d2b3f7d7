#pragma once
// Base of everything the graphics side draws from or into: one DirectDraw
// surface and the size it was made with. Textures, GDI textures and render
// targets are made by GraphicDevice and belong to the game, which disposes
// them; one that is dropped undisposed releases its surface at the end of
// its life.
#include "base/Export.h"
#include "host/Geometry.h"
#include "base/ComPtr.h"
#include "base/lifetime/DisposableObject.h"

namespace Orvane {

struct IDirectDrawSurface7;

class Bitmap;
class GraphicDevice;
struct PlatformAccess;

// Surface objects are made only by the device: their constructors take this
// key, which only GraphicDevice can make.
class ORVANE_API SurfaceKey {
  friend class GraphicDevice;
  SurfaceKey() = default;
};

class ORVANE_API GraphicObject : public DisposableObject {
 public:
  // The size given at construction. Not guarded: it answers after disposal.
  Orvane::Size Size() const noexcept { return surfaceSize_; }

  // The pixels as they are now, in a new 32-bit ARGB bitmap of the surface's
  // size: a render target's pixels opaque, a texture's with their alpha.
  // Waits for drawing into the surface to finish. Raises
  // ObjectDisposedException after disposal.
  Bitmap CopyToBitmap() const;

 protected:
  // The wrapped surface, without adding a count. Raises
  // ObjectDisposedException once the surface has been released.
  IDirectDrawSurface7* GetDDSurface() const;

  // Takes over the one counted reference held in `ddSurface`.
  GraphicObject(ComPtr<IDirectDrawSurface7>&& ddSurface, Orvane::Size surfaceSize);

  void DisposeImpl(bool disposing) override;

 private:
  friend class GraphicDevice;
  friend struct PlatformAccess;  // the test instrumentation's way in

  ComPtr<IDirectDrawSurface7> ddSurface_;
  Orvane::Size surfaceSize_;
};

}  // namespace Orvane
