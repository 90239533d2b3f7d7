#pragma once
// Rectangle copies and fills between pixel views: nearest-neighbour scaling
// when the rectangles differ in size, conversion between the surface
// formats, and copies within one block of memory that overlap themselves.
// Rectangles are checked by the caller: both lie inside their views, and
// the clip rectangle inside the destination view.
#include "orvane/platform/Rect.h"
#include "system/display/SurfaceAccess.h"

namespace Orvane::System::Display {

class Blitter {
 public:
  // Copies `sourceRect` of `source` onto `destRect` of `dest`; only the
  // destination pixels inside `clip` are written, each taking the source
  // pixel under its centre as if the whole of destRect were written.
  static void Copy(const PixelView& dest, const RECT& destRect, const PixelView& source, const RECT& sourceRect,
                   const RECT& clip);
  // Sets every pixel of `area` to `pixel`, a value in the view's format.
  static void Fill(const PixelView& dest, const RECT& area, std::uint32_t pixel);

  // Format conversions of one pixel through 0xAARRGGBB.
  static std::uint32_t ToArgb(PixelFormat format, std::uint32_t pixel) noexcept;
  static std::uint32_t FromArgb(PixelFormat format, std::uint32_t argb) noexcept;
};

}  // namespace Orvane::System::Display
