#pragma once
// Row work on a locked surface, bounded by what the lock reports.
#include "host/BitmapData.h"
#include "orvane/graphics/platform/DirectDraw7.h"

namespace Orvane {

// Sets every byte of every locked 32-bit pixel to 0xFF (opaque white).
void FillWhite(const DDSURFACEDESC2& lock) noexcept;

// Copies a locked 32-bit bitmap into the locked surface unchanged, one block
// per row, top row first: Scan0 is the top row and a row lies Stride bytes
// after the one above it, so a negative stride (rows stored bottom-up)
// keeps the picture upright. Rows and bytes the lock lacks are left out.
void CopyBitmapRows(const BitmapData& bits, const DDSURFACEDESC2& lock) noexcept;

// Copies a locked surface into a locked 32-bit ARGB bitmap, the other way:
// 32-bit pixels as they are (opaque unless the format has alpha), 16-bit
// R5G6B5 pixels widened to 8 bits a channel. Rows and bytes either side
// lacks are left out.
void CopySurfaceRows(const DDSURFACEDESC2& lock, BitmapData& bits) noexcept;

}  // namespace Orvane
