#pragma once
// Rectangles and points in the platform's spelling: edges left/top
// inclusive, right/bottom exclusive.
// Records only: no implementation.
#include "base/WinTypes.h"

namespace Orvane {

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
static_assert(sizeof(RECT) == 16);

struct POINT {
  LONG x;
  LONG y;
};
static_assert(sizeof(POINT) == 8);

}  // namespace Orvane
