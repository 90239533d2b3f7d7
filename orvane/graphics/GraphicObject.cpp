/*
 * Holds one counted surface reference from construction to disposal and reads the pixels back on
 * request. CopyToBitmap gets the surface through the disposal check, locks it, and from then on
 * unlocks it whether the copy succeeds or throws. The copying in between is left to
 * CopySurfaceRows.
 */
#include "orvane/graphics/GraphicObject.h"
#include "orvane/graphics/platform/Direct3D7.h"
#include "orvane/graphics/platform/DirectDraw7.h"

#include <utility>

#include "host/Bitmap.h"
#include "orvane/graphics/LockedRows.h"
#include "base/lifetime/Exceptions.h"

namespace Orvane {

GraphicObject::GraphicObject(ComPtr<IDirectDrawSurface7>&& ddSurface, Orvane::Size surfaceSize) {
  Guarded([&] {
    this->ddSurface_ = std::move(ddSurface);
    this->surfaceSize_ = surfaceSize;
  });
}

IDirectDrawSurface7* GraphicObject::GetDDSurface() const {
  ThrowIfDisposed();
  return ddSurface_.Get();
}

namespace {

Bitmap CopyLocked(const DDSURFACEDESC2& lock) {
  // The bitmap takes its size from the lock, not from surfaceSize_.
  Bitmap copy(static_cast<std::int32_t>(lock.dwWidth), static_cast<std::int32_t>(lock.dwHeight));
  BitmapData bits = copy.LockBits(Rectangle{0, 0, copy.Width(), copy.Height()}, ImageLockMode::WriteOnly,
                                  PixelFormat::Format32bppArgb);
  CopySurfaceRows(lock, bits);
  copy.UnlockBits(bits);
  return copy;
}

}  // namespace

Bitmap GraphicObject::CopyToBitmap() const {
  IDirectDrawSurface7* surface = GetDDSurface();
  DDSURFACEDESC2 lock{};
  lock.dwSize = 124;
  // A failed lock throws before the try block, so nothing is unlocked.
  ThrowExceptionForHR(surface->Lock(nullptr, &lock, DDLOCK_WAIT | DDLOCK_READONLY, nullptr));
  bool locked = true;
  try {
    Bitmap copy = CopyLocked(lock);
    // Cleared before Unlock, so that an error it reports doesn't make the handler unlock a second
    // time.
    locked = false;
    ThrowExceptionForHR(surface->Unlock(nullptr));
    return copy;
  } catch (...) {
    if (locked) surface->Unlock(nullptr);
    throw;
  }
}

void GraphicObject::DisposeImpl(bool disposing) {
  ddSurface_.Reset();
  DisposableObject::DisposeImpl(disposing);
}

}  // namespace Orvane
