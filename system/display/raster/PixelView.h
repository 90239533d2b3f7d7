#pragma once
// Pixels in memory as the rasterizer reads and writes them: a pointer to
// the top row, the bytes per row, the size and the layout of a pixel.
#include <cstdint>

namespace Orvane::System::Raster {

enum class PixelFormat : std::uint8_t {
  X8R8G8B8,  // 32-bit display format (alpha byte unused)
  A8R8G8B8,  // 32-bit textures
  R5G6B5,    // 16-bit display format
};

constexpr int BytesPerPixel(PixelFormat f) noexcept { return f == PixelFormat::R5G6B5 ? 2 : 4; }

struct PixelView {
  std::uint8_t* bits = nullptr;  // top row
  std::int32_t pitch = 0;        // bytes per row, >= width * BytesPerPixel
  std::int32_t width = 0;
  std::int32_t height = 0;
  PixelFormat format = PixelFormat::X8R8G8B8;
};

}  // namespace Orvane::System::Raster
