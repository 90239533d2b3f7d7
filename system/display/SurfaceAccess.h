#pragma once
// How the parts of the display system reach a surface's pixels: every
// surface we implement answers IID_ISurfaceAccess from QueryInterface. The
// 3-D device draws through it; the blitter and presentation read it.
#include <cstdint>

#include "base/Unknown.h"
#include "system/display/raster/PixelView.h"

namespace Orvane::System::Display {

// Surfaces hand out their pixels in the rasterizer's terms.
using Raster::BytesPerPixel;
using Raster::PixelFormat;
using Raster::PixelView;

inline constexpr IID IID_ISurfaceAccess{0x6f72760e, 0x0001, 0x4d2b, {0x9a, 0x11, 0x53, 0x75, 0x72, 0x66, 0x41, 0x63}};

// Draws queued on a 3-D device that are not done yet.
struct IPendingDraws {
  // Draws what is queued and waits for it.
  virtual void FinishDraws() = 0;

 protected:
  ~IPendingDraws() = default;
};

struct ISurfaceAccess : IUnknown {
  static constexpr const IID& Iid = IID_ISurfaceAccess;
  virtual PixelView Pixels() noexcept = 0;
  // DDSCAPS_* bits the surface was created with.
  virtual std::uint32_t Caps() noexcept = 0;
  // Drawing into the surface is about to start / has ended (the presenter
  // waits for neither; the 3-D device brackets each draw call).
  virtual void BeginWrite() noexcept = 0;
  virtual void EndWrite() noexcept = 0;
  // Queued draws read or write the surface: before its pixels are used
  // otherwise (a lock, a blit from or to it, a device context) the surface
  // has them finished. The holder keeps the surface alive until it releases
  // its hold.
  virtual void HoldPendingDraws(IPendingDraws* draws) = 0;
  virtual void ReleasePendingDraws(IPendingDraws* draws) noexcept = 0;

 protected:
  ~ISurfaceAccess() = default;
};

}  // namespace Orvane::System::Display
