/*
 * Writes colours into the target's memory row by row, finding each row's start through Pixel and
 * then stepping by the pixel size of the target's kind. Composite blends a premultiplied layer
 * over the old pixels, while Clear overwrites them without reading. The 16-bit path widens the old
 * pixel to 8 bits a channel, blends as on 32 bits and packs the result again.
 */
#include "host/PaintTarget.h"

#include <algorithm>
#include <cstring>

namespace Orvane {

namespace {

// Divides by 255 to the nearest integer: 127 gives 0, 128 gives 1.
constexpr std::uint32_t Div255(std::uint32_t v) noexcept { return (v + 127) / 255; }

// Copying through memcpy keeps the access valid whatever the pointer's alignment.
std::uint32_t Load32(const std::uint8_t* p) noexcept {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Store32(std::uint8_t* p, std::uint32_t v) noexcept { std::memcpy(p, &v, 4); }
std::uint16_t Load16(const std::uint8_t* p) noexcept {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void Store16(std::uint8_t* p, std::uint16_t v) noexcept { std::memcpy(p, &v, 2); }

std::uint32_t Channel(std::uint32_t pixel, int shift) noexcept { return (pixel >> shift) & 0xFF; }

// Straight source-over of a premultiplied source on a straight destination.
std::uint32_t OverStraight(std::uint32_t source, std::uint32_t destination) noexcept {
  const std::uint32_t sa = source >> 24;
  // At full alpha, premultiplied and straight values are the same, so the source can be stored as
  // it is.
  if (sa == 255) return source;
  const std::uint32_t da = destination >> 24;
  const std::uint32_t inverse = 255 - sa;
  const std::uint32_t oa = sa + Div255(da * inverse);
  if (oa == 0) return 0;
  std::uint32_t result = oa << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    // The old colour is straight, so it is multiplied by its own alpha before the source's
    // uncovered share scales it.
    const std::uint32_t premultiplied = Channel(source, shift) + Div255(Div255(Channel(destination, shift) * da) * inverse);
    // Divides the alpha back out, rounded; the cap catches sums that rounding pushes above oa.
    // White at alpha 128 over black at alpha 128 gives oa 192 and a channel of 170.
    result |= std::min<std::uint32_t>(255, (premultiplied * 255 + oa / 2) / oa) << shift;
  }
  return result;
}

// A premultiplied source over an opaque old colour: the colour GDI writes.
std::uint32_t OverOpaqueRgb(std::uint32_t source, std::uint32_t oldRgb) noexcept {
  const std::uint32_t inverse = 255 - (source >> 24);
  // The top byte is never set afterwards, which gives 32-bit device contexts their alpha byte of
  // 0.
  std::uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8)
    result |= std::min<std::uint32_t>(255, Channel(source, shift) + Div255(Channel(oldRgb, shift) * inverse)) << shift;
  return result;
}

// Repeats the high bits in the low ones so that full intensity stays full: 31 becomes 255, not
// 248. PackR5G6B5 gets the same 16 bits back.
std::uint32_t ExpandR5G6B5(std::uint16_t p) noexcept {
  const std::uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
  return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}
std::uint16_t PackR5G6B5(std::uint32_t rgb) noexcept {
  return static_cast<std::uint16_t>((Channel(rgb, 16) >> 3) << 11 | (Channel(rgb, 8) >> 2) << 5 | Channel(rgb, 0) >> 3);
}

}  // namespace

void PaintTarget::Composite(const std::uint8_t* layer, std::ptrdiff_t layerStride, std::int32_t x, std::int32_t y,
                            std::int32_t width, std::int32_t height) noexcept {
  for (std::int32_t row = 0; row < height; ++row) {
    const std::uint8_t* source = layer + row * layerStride;
    std::uint8_t* destination = Pixel(x, y + row);
    for (std::int32_t column = 0; column < width; ++column, source += 4) {
      const std::uint32_t s = Load32(source);
      switch (kind_) {
        case Kind::Bitmap:
          // Skipping alpha 0 matters: blending it would zero the colour bits of a fully
          // transparent old pixel.
          if (s >> 24) Store32(destination, OverStraight(s, Load32(destination)));
          destination += 4;
          break;
        case Kind::DeviceContext32:
          // Without the test, untouched pixels would lose their top byte.
          if (s >> 24) Store32(destination, OverOpaqueRgb(s, Load32(destination)));
          destination += 4;
          break;
        case Kind::DeviceContext16:
          if (s >> 24) Store16(destination, PackR5G6B5(OverOpaqueRgb(s, ExpandR5G6B5(Load16(destination)))));
          destination += 2;
          break;
      }
    }
  }
}

void PaintTarget::Clear(Color color) noexcept {
  const std::uint32_t argb = color.Packed();
  for (std::int32_t row = 0; row < height_; ++row) {
    std::uint8_t* destination = Pixel(0, row);
    for (std::int32_t column = 0; column < width_; ++column) {
      switch (kind_) {
        case Kind::Bitmap:
          Store32(destination, argb);
          destination += 4;
          break;
        case Kind::DeviceContext32:
          Store32(destination, argb & 0x00FFFFFFu);
          destination += 4;
          break;
        case Kind::DeviceContext16:
          Store16(destination, PackR5G6B5(argb));
          destination += 2;
          break;
      }
    }
  }
}

}  // namespace Orvane
