#pragma once
// A display mode: size, depth and refresh rate, as SetDisplayMode takes it.
#include "base/WinTypes.h"
#include "system/display/SurfaceAccess.h"

namespace Orvane::System::Display {

struct DisplayMode {
  DWORD width = 0;
  DWORD height = 0;
  DWORD bitsPerPixel = 32;
  DWORD refreshRate = 60;
  friend constexpr bool operator==(const DisplayMode&, const DisplayMode&) noexcept = default;
};

// The surface format of a display depth: 32 bits X8R8G8B8, 16 bits R5G6B5.
constexpr PixelFormat DisplayFormat(DWORD bitsPerPixel) noexcept {
  return bitsPerPixel == 16 ? PixelFormat::R5G6B5 : PixelFormat::X8R8G8B8;
}

}  // namespace Orvane::System::Display
