#include "orvane/graphics/LockedRows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Orvane {

std::size_t LockedRowBytes(const DDSURFACEDESC2& lock) noexcept {
  const std::uint64_t width = std::uint64_t{lock.dwWidth} * 4;
  const std::uint64_t pitch = lock.lPitch > 0 ? static_cast<std::uint64_t>(lock.lPitch) : 0;
  return static_cast<std::size_t>(std::min(width, pitch));
}

void FillWhite(const DDSURFACEDESC2& lock) noexcept {
  const std::size_t rowBytes = LockedRowBytes(lock);
  auto* row = static_cast<std::uint8_t*>(lock.lpSurface);
  for (DWORD y = 0; y < lock.dwHeight; ++y, row += lock.lPitch) std::memset(row, 0xFF, rowBytes);
}

}  // namespace Orvane
