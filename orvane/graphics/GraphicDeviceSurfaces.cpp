// GraphicDevice: the factories of render targets and textures.
#include <utility>

#include "host/Bitmap.h"
#include "orvane/graphics/GDITexture.h"
#include "orvane/graphics/GraphicDevice.h"
#include "orvane/graphics/LockedRows.h"
#include "orvane/graphics/RenderTarget.h"
#include "orvane/graphics/Texture.h"
#include "base/lifetime/Exceptions.h"
#include "orvane/graphics/platform/Direct3D7.h"
#include "orvane/graphics/platform/DirectDraw7.h"

namespace Orvane {

namespace {

// The lock waits for a busy surface instead of failing. Write-only means the old contents must not
// be read through the pointer.
constexpr DWORD kWriteLock = DDLOCK_WAIT | DDLOCK_WRITEONLY;

// 32-bit ARGB in the texture store, exactly as large as asked.
DDSURFACEDESC2 TextureDescription(std::int32_t width, std::int32_t height) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = DDSURFACEDESC2_SIZE;
  // DirectDraw reads just the fields flagged here, so a field added below needs its flag too.
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
  desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
  desc.dwWidth = static_cast<DWORD>(width);
  desc.dwHeight = static_cast<DWORD>(height);
  desc.ddpfPixelFormat.dwFlags = DDPF_ALPHAPIXELS | DDPF_RGB;
  desc.ddpfPixelFormat.dwRGBBitCount = 32;
  // These masks match the memory layout of Format32bppArgb, which CreateTexture requests from the
  // bitmap, so rows need no channel conversion.
  desc.ddpfPixelFormat.dwRGBAlphaBitMask = 0xFF000000;
  desc.ddpfPixelFormat.dwRBitMask = 0x00FF0000;
  desc.ddpfPixelFormat.dwGBitMask = 0x0000FF00;
  desc.ddpfPixelFormat.dwBBitMask = 0x000000FF;
  return desc;
}

// Valid only after Lock, which overwrites the description with the surface's actual dimensions.
Orvane::Size LockedSize(const DDSURFACEDESC2& lock) {
  return {static_cast<std::int32_t>(lock.dwWidth), static_cast<std::int32_t>(lock.dwHeight)};
}

}  // namespace

std::shared_ptr<RenderTarget> GraphicDevice::CreateRenderTarget(std::int32_t width, std::int32_t height) {
  // Needs just directDraw_, so the windowed constructor can call it before the 3-D device exists.
  ThrowIfDisposed();
  DDSURFACEDESC2 desc{};
  desc.dwSize = DDSURFACEDESC2_SIZE;
  // No pixel format is given, so the surface takes the display mode's.
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  // The 3-D capability lets the surface serve as a render target. Naming video memory makes
  // creation fail when there is no room, with no fallback to system memory.
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
  desc.dwWidth = static_cast<DWORD>(width);
  desc.dwHeight = static_cast<DWORD>(height);
  // Until the wrapper owns it, the local handle releases the surface on failure.
  ComPtr<IDirectDrawSurface7> surface;
  ThrowExceptionForHR(directDraw_->CreateSurface(&desc, surface.put(), nullptr));
  return std::make_shared<RenderTarget>(std::move(surface), Orvane::Size{width, height}, SurfaceKey{});
}

std::shared_ptr<Texture> GraphicDevice::CreateTexture(Bitmap& decal, Color colorKey) {
  ThrowIfDisposed();
  DDSURFACEDESC2 desc = TextureDescription(decal.Width(), decal.Height());
  ComPtr<IDirectDrawSurface7> surface;
  ThrowExceptionForHR(directDraw_->CreateSurface(&desc, surface.put(), nullptr));

  // Only once the surface exists, so a failed creation leaves the bitmap as it was.
  if (colorKey.ToArgb() != 0) decal.MakeTransparent(colorKey);

  // Locked after the colour key is applied, so the copied pixels already carry the transparency.
  BitmapData bits = decal.LockBits(Rectangle{0, 0, decal.Width(), decal.Height()}, ImageLockMode::ReadOnly,
                                   PixelFormat::Format32bppArgb);
  try {
    // Lock refills desc with the pixel pointer and pitch that CopyBitmapRows needs.
    ThrowExceptionForHR(surface->Lock(nullptr, &desc, kWriteLock, nullptr));
    CopyBitmapRows(bits, desc);
    ThrowExceptionForHR(surface->Unlock(nullptr));
  } catch (...) {
    // A failing UnlockBits replaces the earlier exception.
    decal.UnlockBits(bits);
    throw;
  }
  // Outside the try block, so a failure here does not lead to a second unlock.
  decal.UnlockBits(bits);

  return std::make_shared<Texture>(std::move(surface), LockedSize(desc), SurfaceKey{});
}

std::shared_ptr<GDITexture> GraphicDevice::CreateGDITexture(std::int32_t width, std::int32_t height) {
  ThrowIfDisposed();
  DDSURFACEDESC2 desc = TextureDescription(width, height);
  ComPtr<IDirectDrawSurface7> surface;
  ThrowExceptionForHR(directDraw_->CreateSurface(&desc, surface.put(), nullptr));
  ThrowExceptionForHR(surface->Lock(nullptr, &desc, kWriteLock, nullptr));
  // An alpha of 0xFF makes untouched texels invisible: PrepareSource swaps the blend factors for
  // this type, so alpha 1 weights the source by 0 and the destination by 1.
  FillWhite(desc);
  ThrowExceptionForHR(surface->Unlock(nullptr));
  return std::make_shared<GDITexture>(std::move(surface), LockedSize(desc), SurfaceKey{});
}

}  // namespace Orvane
