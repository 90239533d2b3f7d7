/*
 * Copies and fills rectangles of raw pixels. Copy narrows the work to the clipped part of the
 * destination, reads from a staged duplicate when the two views share memory, then takes one of
 * two ways: whole rows by memcpy when sizes and layouts agree, or pixel by pixel through
 * coordinate tables, converting by way of 32-bit ARGB where the layouts differ. The helpers
 * compute addresses from the view's bits, pitch and format without bounds checks, so the
 * rectangles must already lie inside their views. Nothing is kept between calls.
 */
#include "system/display/Blitter.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace Orvane::System::Display {

namespace {

bool Is32(PixelFormat f) noexcept { return BytesPerPixel(f) == 4; }

std::uint8_t* PixelAt(const PixelView& v, std::int64_t x, std::int64_t y) noexcept {
  return v.bits + y * v.pitch + x * BytesPerPixel(v.format);
}

// A 16-bit pixel comes back zero-extended. The bytes go through memcpy because p need not be
// aligned for a wider load.
std::uint32_t Read(const PixelView& v, const std::uint8_t* p) noexcept {
  if (Is32(v.format)) {
    std::uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
  }
  std::uint16_t value;
  std::memcpy(&value, p, 2);
  return value;
}

void Write(const PixelView& v, std::uint8_t* p, std::uint32_t value) noexcept {
  if (Is32(v.format)) {
    std::memcpy(p, &value, 4);
  } else {
    auto narrow = static_cast<std::uint16_t>(value);
    std::memcpy(p, &narrow, 2);
  }
}

// The same bytes mean the same colour: any two 32-bit formats, or equal ones.
bool SameLayout(PixelFormat a, PixelFormat b) noexcept { return a == b || (Is32(a) && Is32(b)); }

// Source coordinate for each destination coordinate from `from` to `to`:
// the source pixel under the destination pixel's centre.
std::vector<std::int32_t> Map(std::int64_t destStart, std::int64_t destSize, std::int64_t sourceStart,
                              std::int64_t sourceSize, std::int64_t from, std::int64_t to) {
  // Needs to >= from, which Copy ensures by returning early on an empty area.
  std::vector<std::int32_t> map(static_cast<std::size_t>(to - from));
  // Working in doubled coordinates keeps the half-pixel centre in integers. Stretching 2 source
  // pixels over 4 gives (1*2)/8=0, (3*2)/8=0, (5*2)/8=1, (7*2)/8=1. The last offset stays below
  // sourceSize, so no read passes the source's far edge.
  for (std::int64_t d = from; d < to; ++d)
    map[static_cast<std::size_t>(d - from)] =
        static_cast<std::int32_t>(sourceStart + ((2 * (d - destStart) + 1) * sourceSize) / (2 * destSize));
  return map;
}

// Compares the full memory spans of both views, not the rectangles, so two separate areas of one
// surface also count as overlapping and take the staged path.
bool Overlaps(const PixelView& a, const PixelView& b) noexcept {
  if (!a.bits || !b.bits) return false;
  const std::uint8_t* aEnd = a.bits + std::int64_t{a.pitch} * a.height;
  const std::uint8_t* bEnd = b.bits + std::int64_t{b.pitch} * b.height;
  // std::less orders pointers into different blocks too.
  const std::less<const std::uint8_t*> before;
  return before(a.bits, bEnd) && before(b.bits, aEnd);
}

}  // namespace

std::uint32_t Blitter::ToArgb(PixelFormat format, std::uint32_t pixel) noexcept {
  switch (format) {
    case PixelFormat::A8R8G8B8:
      return pixel;
    case PixelFormat::X8R8G8B8:
      return pixel | 0xFF000000u;
    // The top bits are repeated in the low ones so that full intensity stays full: red 31 becomes
    // 248|7 = 255, and red 16 becomes 128|4 = 132.
    case PixelFormat::R5G6B5: {
      const std::uint32_t r = (pixel >> 11) & 0x1F, g = (pixel >> 5) & 0x3F, b = pixel & 0x1F;
      return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
    }
  }
  return pixel;
}

// Both 32-bit formats take the value unchanged, top byte included. For R5G6B5 the low bits of each
// channel are cut off, not rounded: 0xFFFF0000 becomes 0xF800.
std::uint32_t Blitter::FromArgb(PixelFormat format, std::uint32_t argb) noexcept {
  if (format != PixelFormat::R5G6B5) return argb;
  return ((argb >> 8) & 0xF800u) | ((argb >> 5) & 0x07E0u) | ((argb >> 3) & 0x001Fu);
}

void Blitter::Copy(const PixelView& dest, const RECT& destRect, const PixelView& source, const RECT& sourceRect,
                   const RECT& clip) {
  const std::int64_t left = std::max(clip.left, destRect.left), right = std::min(clip.right, destRect.right);
  const std::int64_t top = std::max(clip.top, destRect.top), bottom = std::min(clip.bottom, destRect.bottom);
  // Past this point destRect has a positive width and height, which Map relies on when it divides
  // by them.
  if (left >= right || top >= bottom) return;

  // A source sharing memory with the destination is read from a copy, so
  // that no pixel is read after it was overwritten.
  std::vector<std::uint8_t> staging;
  PixelView from = source;
  RECT fromRect = sourceRect;
  // Only the source rectangle is staged, with its rows packed tightly. The view and the rectangle
  // are then both replaced, so that the coordinates below start at 0,0 in the staging buffer.
  if (Overlaps(dest, source)) {
    const std::int64_t w = std::int64_t{sourceRect.right} - sourceRect.left;
    const std::int64_t h = std::int64_t{sourceRect.bottom} - sourceRect.top;
    const std::int64_t rowBytes = w * BytesPerPixel(source.format);
    staging.resize(static_cast<std::size_t>(rowBytes * h));
    for (std::int64_t y = 0; y < h; ++y)
      std::memcpy(staging.data() + y * rowBytes, PixelAt(source, sourceRect.left, sourceRect.top + y),
                  static_cast<std::size_t>(rowBytes));
    from = PixelView{staging.data(), static_cast<std::int32_t>(rowBytes), static_cast<std::int32_t>(w),
                     static_cast<std::int32_t>(h), source.format};
    fromRect = RECT{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
  }

  const std::int64_t destW = std::int64_t{destRect.right} - destRect.left;
  const std::int64_t destH = std::int64_t{destRect.bottom} - destRect.top;
  const std::int64_t srcW = std::int64_t{fromRect.right} - fromRect.left;
  const std::int64_t srcH = std::int64_t{fromRect.bottom} - fromRect.top;
  const int destBytes = BytesPerPixel(dest.format);
  const int srcBytes = BytesPerPixel(from.format);

  // Matching layouts let the bytes move untouched, so a copy between the two 32-bit formats
  // carries the top byte along as it is.
  if (destW == srcW && destH == srcH && SameLayout(dest.format, from.format)) {
    const auto rowBytes = static_cast<std::size_t>((right - left) * destBytes);
    for (std::int64_t y = top; y < bottom; ++y)
      std::memcpy(PixelAt(dest, left, y),
                  PixelAt(from, fromRect.left + (left - destRect.left), fromRect.top + (y - destRect.top)), rowBytes);
    return;
  }

  // The tables hold source positions for the clipped range only, but are scaled by the full
  // rectangles, so clipping never shifts the picture. Building them first keeps the division out
  // of the pixel loop.
  const std::vector<std::int32_t> columns = Map(destRect.left, destW, fromRect.left, srcW, left, right);
  const std::vector<std::int32_t> rows = Map(destRect.top, destH, fromRect.top, srcH, top, bottom);
  const bool convert = !SameLayout(dest.format, from.format);
  for (std::int64_t y = top; y < bottom; ++y) {
    const std::uint8_t* srcRow = from.bits + std::int64_t{rows[static_cast<std::size_t>(y - top)]} * from.pitch;
    std::uint8_t* out = PixelAt(dest, left, y);
    for (std::size_t i = 0; i < columns.size(); ++i, out += destBytes) {
      std::uint32_t value = Read(from, srcRow + std::int64_t{columns[i]} * srcBytes);
      if (convert) value = FromArgb(dest.format, ToArgb(from.format, value));
      Write(dest, out, value);
    }
  }
}

// An empty or inverted area writes nothing. For a 16-bit view only the low 16 bits of the pixel
// value are used.
void Blitter::Fill(const PixelView& dest, const RECT& area, std::uint32_t pixel) {
  for (std::int64_t y = area.top; y < area.bottom; ++y) {
    std::uint8_t* out = PixelAt(dest, area.left, y);
    if (Is32(dest.format)) {
      for (std::int64_t x = area.left; x < area.right; ++x, out += 4) std::memcpy(out, &pixel, 4);
    } else {
      const auto narrow = static_cast<std::uint16_t>(pixel);
      for (std::int64_t x = area.left; x < area.right; ++x, out += 2) std::memcpy(out, &narrow, 2);
    }
  }
}

}  // namespace Orvane::System::Display
