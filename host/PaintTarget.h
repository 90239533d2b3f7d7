#pragma once
// The pixel memory a Graphics paints on, and how a painted layer lands
// there. Graphics draws each operation with Cairo into a premultiplied
// ARGB32 layer; Composite then writes it in the target's own terms:
// - Bitmap: straight 0xAARRGGBB, source-over with alpha.
// - DeviceContext32 / DeviceContext16: as GDI does on a device context,
//   every pixel the layer touches takes the colour (blended over the old
//   colour by the layer's alpha) with alpha byte 0 on 32 bits, R5G6B5 on
//   16 bits; every other pixel keeps its bytes.
#include <cstddef>
#include <cstdint>

#include "host/Color.h"

namespace Orvane {

class PaintTarget {
 public:
  enum class Kind { Bitmap, DeviceContext32, DeviceContext16 };

  PaintTarget(std::uint8_t* topRow, std::ptrdiff_t pitch, std::int32_t width, std::int32_t height,
              Kind kind) noexcept
      : topRow_(topRow), pitch_(pitch), width_(width), height_(height), kind_(kind) {}

  std::int32_t Width() const noexcept { return width_; }
  std::int32_t Height() const noexcept { return height_; }
  // Device contexts are painted without antialiasing: a pixel is painted
  // when its centre lies inside the shape.
  bool Aliased() const noexcept { return kind_ != Kind::Bitmap; }

  // layer: premultiplied 0xAARRGGBB rows of `width` pixels, placed with its
  // top-left corner at (x, y); the caller keeps it inside the target.
  void Composite(const std::uint8_t* layer, std::ptrdiff_t layerStride, std::int32_t x, std::int32_t y,
                 std::int32_t width, std::int32_t height) noexcept;
  // Every pixel becomes the colour: as given on a bitmap, its red, green
  // and blue with alpha byte 0 on a device context.
  void Clear(Color color) noexcept;

 private:
  std::uint8_t* Pixel(std::int32_t x, std::int32_t y) const noexcept {
    return topRow_ + std::ptrdiff_t{y} * pitch_ + std::ptrdiff_t{x} * (kind_ == Kind::DeviceContext16 ? 2 : 4);
  }

  std::uint8_t* topRow_;
  std::ptrdiff_t pitch_;
  std::int32_t width_;
  std::int32_t height_;
  Kind kind_;
};

}  // namespace Orvane
