/*
 * Lends a DirectDraw surface's device context to a host Graphics for painting, takes it back, and
 * fills the surface through a direct lock. DirectDraw holds a surface locked while its context is
 * out, so Clear belongs outside a GetGraphics and ReleaseGraphics pair.
 */
#include "orvane/graphics/GDITexture.h"

#include <utility>

#include "host/Graphics.h"
#include "orvane/graphics/LockedRows.h"
#include "base/lifetime/Exceptions.h"
#include "orvane/graphics/platform/Direct3D7.h"
#include "orvane/graphics/platform/DirectDraw7.h"

namespace Orvane {

GDITexture::GDITexture(ComPtr<IDirectDrawSurface7>&& ddSurface, Orvane::Size surfaceSize, SurfaceKey key)
    : Texture(std::move(ddSurface), surfaceSize, key) {}

GDITexture::~GDITexture() { EndOfLife(); }

std::unique_ptr<Graphics> GDITexture::GetGraphics() {
  IDirectDrawSurface7* surface = GetDDSurface();
  HDC hdc = nullptr;
  ThrowExceptionForHR(surface->GetDC(&hdc));
  // If wrapping fails, the caller has no Graphics to hand back, so the context must be released
  // here.
  try {
    return Graphics::FromHdc(hdc);
  } catch (...) {
    // A failing ReleaseDC replaces the earlier exception.
    ThrowExceptionForHR(surface->ReleaseDC(hdc));
    throw;
  }
}

void GDITexture::ReleaseGraphics(Graphics& g) {
  IDirectDrawSurface7* surface = GetDDSurface();
  HDC hdc = g.GetHdc();
  const HRESULT released = surface->ReleaseDC(hdc);
  // g gets its device context back whether or not the surface took it.
  g.ReleaseHdc(hdc);
  ThrowExceptionForHR(released);
  g.Dispose();
}

void GDITexture::Clear() {
  IDirectDrawSurface7* surface = GetDDSurface();
  DDSURFACEDESC2 lock{};
  lock.dwSize = DDSURFACEDESC2_SIZE;
  // The null rectangle locks the whole surface; DDLOCK_WAIT retries while it is busy instead of
  // failing at once.
  ThrowExceptionForHR(surface->Lock(nullptr, &lock, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr));
  FillWhite(lock);
  ThrowExceptionForHR(surface->Unlock(nullptr));
}

}  // namespace Orvane
