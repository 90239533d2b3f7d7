// The row copy from a locked bitmap into a locked texture: top row first
// whichever way the bitmap's rows lie in memory, bounded by the surface lock,
// and nothing written outside the rows' pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "orvane/graphics/LockedRows.h"

namespace Orvane::Testing {
namespace {

constexpr std::uint8_t Untouched = 0xCD;

// The picture's pixel (x, y) as 0xAARRGGBB, different for every pixel.
std::uint32_t Picture(int x, int y) {
  return 0x80000000u | static_cast<std::uint32_t>(y) << 16 | static_cast<std::uint32_t>(x) << 8 | 0x11u;
}

struct RowCase {
  const char* name;
  int width, height;          // the locked bitmap
  int bitmapPitch;            // bytes from one stored row to the next
  bool bottomUp;              // rows stored bottom row first: negative stride
  int lockWidth, lockHeight;  // the surface lock
  int lockPitch;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class CopyBitmapRowsTest : public testing::TestWithParam<RowCase> {};

TEST_P(CopyBitmapRowsTest, CopiesTheTopRowFirstWithinTheLock) {
  const RowCase c = GetParam();

  // The bitmap's pixel block, and the lock a host hands out over it.
  std::vector<std::uint8_t> block(static_cast<std::size_t>(c.bitmapPitch * c.height), 0);
  for (int y = 0; y < c.height; ++y) {
    const int stored = c.bottomUp ? c.height - 1 - y : y;
    for (int x = 0; x < c.width; ++x) {
      const std::uint32_t pixel = Picture(x, y);
      std::memcpy(&block[static_cast<std::size_t>(stored * c.bitmapPitch + 4 * x)], &pixel, 4);
    }
  }
  BitmapData bits;
  bits.Width = c.width;
  bits.Height = c.height;
  bits.Stride = c.bottomUp ? -c.bitmapPitch : c.bitmapPitch;
  bits.Scan0 = block.data() + (c.bottomUp ? (c.height - 1) * c.bitmapPitch : 0);
  bits.PixelFormat = PixelFormat::Format32bppArgb;

  std::vector<std::uint8_t> surface(static_cast<std::size_t>(c.lockPitch * c.lockHeight), Untouched);
  DDSURFACEDESC2 lock{};
  lock.dwSize = DDSURFACEDESC2_SIZE;
  lock.dwWidth = static_cast<DWORD>(c.lockWidth);
  lock.dwHeight = static_cast<DWORD>(c.lockHeight);
  lock.lPitch = c.lockPitch;
  lock.lpSurface = surface.data();

  CopyBitmapRows(bits, lock);

  for (int y = 0; y < c.lockHeight; ++y)
    for (int x = 0; x < c.lockPitch / 4; ++x) {
      const std::uint8_t* at = &surface[static_cast<std::size_t>(y * c.lockPitch + 4 * x)];
      if (x < c.width && x < c.lockWidth && y < c.height) {
        std::uint32_t copied;
        std::memcpy(&copied, at, 4);
        EXPECT_EQ(copied, Picture(x, y)) << x << "," << y;
      } else {
        for (int i = 0; i < 4; ++i) EXPECT_EQ(at[i], Untouched) << x << "," << y << " byte " << i;
      }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CopyBitmapRowsTest,
    testing::Values(RowCase{"TopDown", 3, 4, 12, false, 3, 4, 16}, RowCase{"BottomUp", 3, 4, 12, true, 3, 4, 16},
                    RowCase{"BottomUpWithRowGaps", 2, 5, 16, true, 2, 5, 8},
                    RowCase{"BottomUpIntoASmallerLock", 4, 3, 16, true, 2, 2, 12},
                    RowCase{"TopDownIntoALargerLock", 2, 2, 8, false, 3, 4, 16}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Orvane::Testing
