#pragma once
// A device context: a view of a surface's pixels that host painting draws
// on between GetDC and ReleaseDC. The memory belongs to the surface.
#include "orvane/platform/WinTypes.h"

struct HDC__ {
  BYTE* bits;          // first byte of the top row
  LONG pitch;          // bytes from one row to the next
  LONG width;
  LONG height;
  DWORD bitsPerPixel;  // 32: X8R8G8B8 or A8R8G8B8 bytes B, G, R, A; 16: R5G6B5
};
using HDC = HDC__*;
