#pragma once
// Row work on a locked surface, bounded by what the lock reports.
#include <cstddef>

#include "orvane/graphics/platform/DirectDraw7.h"

namespace Orvane {

// The bytes of one row inside the lock: its width in 32-bit pixels, at
// most its pitch.
std::size_t LockedRowBytes(const DDSURFACEDESC2& lock) noexcept;

// Sets every byte of every locked 32-bit pixel to 0xFF (opaque white).
void FillWhite(const DDSURFACEDESC2& lock) noexcept;

}  // namespace Orvane
