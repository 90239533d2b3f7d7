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

constexpr std::uint8_t kUntouched = 0xCD;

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

  std::vector<std::uint8_t> surface(static_cast<std::size_t>(c.lockPitch * c.lockHeight), kUntouched);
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
        for (int i = 0; i < 4; ++i) EXPECT_EQ(at[i], kUntouched) << x << "," << y << " byte " << i;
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

// The copy the other way, surface to bitmap: each format widened to ARGB
// as a reader of the screen expects.
TEST(CopySurfaceRows, WidensEachFormatToArgbWithinBothLocks) {
  struct Case {
    const char* name;
    DWORD bits, flags;
    std::vector<std::uint8_t> pixels;  // two pixels of the surface's row
    std::uint32_t first, second;       // as read back
  } cases[] = {
      // X8R8G8B8: whatever the unused byte holds, the copy is opaque.
      {"x8r8g8b8", 32, DDPF_RGB, {0x10, 0x20, 0x30, 0x00, 0x01, 0x02, 0x03, 0x7F}, 0xFF302010u, 0xFF030201u},
      // A8R8G8B8 keeps its alpha.
      {"a8r8g8b8", 32, DDPF_RGB | DDPF_ALPHAPIXELS, {0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0}, 0x40302010u, 0},
      // R5G6B5: full channels stay full, the top bits repeat into the low ones.
      {"r5g6b5", 16, DDPF_RGB, {0xFF, 0xFF, 0x1F, 0x84}, 0xFFFFFFFFu, 0xFF8482FFu},
  };
  for (const Case& c : cases) {
    DDSURFACEDESC2 lock{};
    lock.dwWidth = 2;
    lock.dwHeight = 1;
    lock.lPitch = static_cast<LONG>(c.pixels.size());
    lock.lpSurface = const_cast<std::uint8_t*>(c.pixels.data());
    lock.ddpfPixelFormat.dwRGBBitCount = c.bits;
    lock.ddpfPixelFormat.dwFlags = c.flags;
    // A bitmap one pixel wider than the lock: its last pixel stays as it was.
    std::uint32_t row[3] = {0xCDCDCDCDu, 0xCDCDCDCDu, 0xCDCDCDCDu};
    BitmapData bits;
    bits.Width = 3;
    bits.Height = 1;
    bits.Stride = sizeof row;
    bits.Scan0 = reinterpret_cast<std::uint8_t*>(row);
    CopySurfaceRows(lock, bits);
    EXPECT_EQ(row[0], c.first) << c.name;
    EXPECT_EQ(row[1], c.second) << c.name;
    EXPECT_EQ(row[2], 0xCDCDCDCDu) << c.name;
  }
}

}  // namespace
}  // namespace Orvane::Testing
