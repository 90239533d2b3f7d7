#pragma once
// The handles the window system and painting hand out: a window handle,
// opaque, that the window system maps back to its window; and a device
// context, a view of a surface's pixels that painting draws on.
#include <cstdint>

namespace Orvane {

struct HWND__;
using HWND = HWND__*;

struct HDC__ {
  std::uint8_t* bits;          // first byte of the top row
  std::int32_t pitch;          // bytes from one row to the next
  std::int32_t width;
  std::int32_t height;
  std::uint32_t bitsPerPixel;  // 32: X8R8G8B8 or A8R8G8B8 bytes B, G, R, A; 16: R5G6B5
};
using HDC = HDC__*;

}  // namespace Orvane
