#pragma once
// Pixel layouts of a bitmap lock, with the host imaging library's values.
// Format32bppArgb is the 32-bit value 0xAARRGGBB stored lowest byte first
// (bytes blue, green, red, alpha), straight (not premultiplied) alpha.
#include <cstdint>

namespace Orvane {

enum class PixelFormat : std::int32_t {
  Undefined = 0,
  Format32bppArgb = 0x26200A,
};

}  // namespace Orvane
