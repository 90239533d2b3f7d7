#pragma once
// The pixel block of a bitmap lock: Scan0 is the first byte of the top row
// of the locked rectangle, Stride the bytes from one row to the next (it
// may be negative in a block a caller builds itself).
#include <cstdint>

#include "base/Export.h"
#include "host/PixelFormat.h"

namespace Orvane {

struct ORVANE_API BitmapData {
  std::uint8_t* Scan0 = nullptr;
  std::int32_t Stride = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  Orvane::PixelFormat PixelFormat = Orvane::PixelFormat::Undefined;
};

}  // namespace Orvane
