#include "orvane/graphics/LockedRows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Orvane {

namespace {

// The bytes of one row inside the lock: its width in 32-bit pixels, at
// most its pitch.
std::size_t LockedRowBytes(const DDSURFACEDESC2& lock) noexcept {
  const std::uint64_t width = std::uint64_t{lock.dwWidth} * 4;
  const std::uint64_t pitch = lock.lPitch > 0 ? static_cast<std::uint64_t>(lock.lPitch) : 0;
  return static_cast<std::size_t>(std::min(width, pitch));
}

}  // namespace

void FillWhite(const DDSURFACEDESC2& lock) noexcept {
  const std::size_t rowBytes = LockedRowBytes(lock);
  auto* row = static_cast<std::uint8_t*>(lock.lpSurface);
  for (DWORD y = 0; y < lock.dwHeight; ++y, row += lock.lPitch) std::memset(row, 0xFF, rowBytes);
}

void CopyBitmapRows(const BitmapData& bits, const DDSURFACEDESC2& lock) noexcept {
  const std::size_t rowBytes = std::min(static_cast<std::size_t>(std::max(bits.Width, 0)) * 4, LockedRowBytes(lock));
  const std::int64_t rows = std::min<std::int64_t>(std::max(bits.Height, 0), lock.dwHeight);
  const std::uint8_t* source = bits.Scan0;
  auto* destination = static_cast<std::uint8_t*>(lock.lpSurface);
  for (std::int64_t row = 0; row < rows; ++row)
    std::memcpy(destination + row * lock.lPitch, source + row * bits.Stride, rowBytes);
}

}  // namespace Orvane
