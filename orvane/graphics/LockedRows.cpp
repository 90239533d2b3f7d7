/*
 * Fills or copies pixel rows in locked memory without allocating or throwing. The copies first cut
 * their row and column counts to what both sides report, so an empty or negative bitmap size
 * becomes no work. Rows are then stepped by pitch or stride, not by width, since either side may
 * pad its rows.
 */
#include "orvane/graphics/LockedRows.h"
#include "orvane/graphics/platform/Direct3D7.h"
#include "orvane/graphics/platform/DirectDraw7.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Orvane {

namespace {

// The bytes of one row inside the lock: its width in 32-bit pixels, at
// most its pitch.
std::size_t LockedRowBytes(const DDSURFACEDESC2& lock) noexcept {
  // Widened before multiplying so that a large dwWidth can't wrap. A width of 100 with a pitch of
  // 512 gives 400 bytes, with a pitch of 256 gives 256, and a negative pitch gives 0.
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

void CopySurfaceRows(const DDSURFACEDESC2& lock, BitmapData& bits) noexcept {
  const std::int64_t rows = std::min<std::int64_t>(std::max(bits.Height, 0), lock.dwHeight);
  const std::int64_t columns = std::min<std::int64_t>(std::max(bits.Width, 0), lock.dwWidth);
  const DDPIXELFORMAT& format = lock.ddpfPixelFormat;
  // The bit count alone picks the layout: anything other than 32 is read as R5G6B5, without
  // looking at the masks.
  const bool wide = format.dwRGBBitCount == 32;
  const std::int64_t bytesPerPixel = wide ? 4 : 2;
  const std::int64_t pitch = lock.lPitch > 0 ? lock.lPitch : 0;
  const std::int64_t fit = std::min(columns, pitch / bytesPerPixel);
  const std::uint32_t opaque = (format.dwFlags & DDPF_ALPHAPIXELS) ? 0u : 0xFF000000u;
  const auto* source = static_cast<const std::uint8_t*>(lock.lpSurface);
  for (std::int64_t row = 0; row < rows; ++row) {
    const std::uint8_t* in = source + row * pitch;
    std::uint8_t* out = bits.Scan0 + row * bits.Stride;
    for (std::int64_t x = 0; x < fit; ++x) {
      std::uint32_t argb;
      if (wide) {
        std::memcpy(&argb, in + 4 * x, 4);
        argb |= opaque;
      } else {
        std::uint16_t rgb;
        std::memcpy(&rgb, in + 2 * x, 2);
        const std::uint32_t r = (rgb >> 11) & 0x1F, g = (rgb >> 5) & 0x3F, b = rgb & 0x1F;
        // Repeating the top bits in the low ones makes full scale reach 255. For 0x8410, r=16,
        // g=32 and b=16 become 132, 130 and 132, giving 0xFF848284.
        argb = 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
      }
      std::memcpy(out + 4 * x, &argb, 4);
    }
  }
}

}  // namespace Orvane
