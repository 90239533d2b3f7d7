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

}  // namespace Orvane
