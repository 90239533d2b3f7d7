// Surfaces: sizes, locks and pitches, device contexts, the blitter's
// copies (scaling, overlap, rectangles, fills, formats) and busy states.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "testing/Instrumentation.h"
#include "system/display/DisplayHardware.h"
#include "tests/system/display/DisplayFixture.h"

namespace Orvane::Testing {
namespace {

using System::Com::Ledger;
using System::Display::DisplayHardware;

using SurfaceTest = DisplayFixture;

// Every pixel of a surface, row by row.
std::vector<std::uint32_t> Snapshot(IDirectDrawSurface7* surface) {
  // Pixel (x, y) ends up at index y * width + x. The padding between rows is left out, so two
  // snapshots can be compared directly.
  std::vector<std::uint32_t> pixels;
  ForEachPixel(surface, [&](int, int, std::uint32_t& p) { pixels.push_back(p); });
  return pixels;
}

// Runs each size as a plain surface and as a texture. The sizes include a single pixel, odd widths
// and long thin shapes, where rounding up a width or mixing up the two dimensions would show.
TEST_F(SurfaceTest, SurfacesAreExactlyAsLargeAsAskedAndKeepTheirRowsApart) {
  const DWORD sizes[][2] = {{1, 1}, {3, 5}, {17, 9}, {640, 480}, {1366, 3}, {5, 1000}};
  for (const auto& size : sizes) {
    for (const DDSURFACEDESC2& asked : {PlainDesc(size[0], size[1]), TextureDesc(size[0], size[1])}) {
      SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " caps " << asked.ddsCaps.dwCaps);
      ComPtr<IDirectDrawSurface7> surface = Create(asked);
      ASSERT_TRUE(surface);
      DDSURFACEDESC2 desc{};
      desc.dwSize = 124;
      ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
      EXPECT_EQ(desc.dwWidth, size[0]);
      EXPECT_EQ(desc.dwHeight, size[1]);
      // The pitch may be larger than the row but not smaller: a width of 1366 needs at least 5464
      // bytes.
      EXPECT_GE(desc.lPitch, static_cast<LONG>(size[0] * 4));
      EXPECT_NE(desc.dwFlags & DDSD_LPSURFACE, 0u);
      EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
      ASSERT_EQ(surface->Unlock(nullptr), DD_OK);

      // The whole surface is written before any of it is read back. If rows shared memory, a later
      // row would have overwritten an earlier one and the second pass would find the wrong green
      // byte.
      ForEachPixel(surface.Get(), [](int x, int y, std::uint32_t& p) { p = Pattern(x, y); });
      // ASSERT inside the lambda leaves the lambda alone, so the walk goes on and the surface is
      // still unlocked.
      ForEachPixel(surface.Get(), [](int x, int y, std::uint32_t& p) { ASSERT_EQ(p, Pattern(x, y)); });

      DDSURFACEDESC2 reported{};
      reported.dwSize = 124;
      ASSERT_EQ(surface->GetSurfaceDesc(&reported), DD_OK);
      EXPECT_EQ(reported.dwWidth, size[0]);
      EXPECT_EQ(reported.dwHeight, size[1]);
      EXPECT_EQ(reported.lPitch, desc.lPitch);
      // Outside a lock the description carries the same pitch but no address; pixels are reachable
      // through Lock or a device context.
      EXPECT_EQ(reported.lpSurface, nullptr);
    }
  }
}

// A texture keeps the format its descriptor spells out, alpha included, while a plain surface
// without one takes the display's 32-bit format with an alpha mask of 0.
TEST_F(SurfaceTest, TexturesCarryAlphaAndRenderTargetsTheDisplayFormat) {
  DDPIXELFORMAT pf{};
  // The temporary surface lives until the end of this statement, long enough for the call on it.
  ASSERT_EQ(Create(TextureDesc(4, 4))->GetPixelFormat(&pf), DD_OK);
  EXPECT_EQ(pf.dwFlags, DDPF_RGB | DDPF_ALPHAPIXELS);
  EXPECT_EQ(pf.dwRGBAlphaBitMask, 0xFF000000u);
  ASSERT_EQ(Create(PlainDesc(4, 4))->GetPixelFormat(&pf), DD_OK);
  EXPECT_EQ(pf.dwFlags, DDPF_RGB);
  EXPECT_EQ(pf.dwRGBBitCount, 32u);
  EXPECT_EQ(pf.dwRBitMask, 0x00FF0000u);
  EXPECT_EQ(pf.dwRGBAlphaBitMask, 0u);

  DDSCAPS2 caps{};
  ASSERT_EQ(Create(TextureDesc(4, 4))->GetCaps(&caps), DD_OK);
  EXPECT_NE(caps.dwCaps & DDSCAPS_TEXTURE, 0u);
  EXPECT_EQ(caps.dwCaps2, DDSCAPS2_TEXTUREMANAGE);
}

// Covers who may hold a surface, what address a partial lock gives, and which arguments are
// refused. The lock at the top has to be undone before the table runs, or its cases would meet
// DDERR_SURFACEBUSY instead of their own errors.
TEST_F(SurfaceTest, LockGivesTheRectangleAndRefusesASecondLock) {
  ComPtr<IDirectDrawSurface7> surface = Create(PlainDesc(20, 10));
  DDSURFACEDESC2 whole{};
  whole.dwSize = 124;
  ASSERT_EQ(surface->Lock(nullptr, &whole, DDLOCK_WAIT, nullptr), DD_OK);
  DDSURFACEDESC2 again{};
  again.dwSize = 124;
  // DDLOCK_WAIT waits for drawing, not for a lock already held: a second lock is refused at once,
  // and so is a device context.
  EXPECT_EQ(surface->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  HDC dc = nullptr;
  EXPECT_EQ(surface->GetDC(&dc), DDERR_SURFACEBUSY);
  ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
  EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);

  // Starts at column 3, row 2, so its address must lie two pitches and 12 bytes after the start of
  // the surface. The first lock's address is still good for comparison, as the pixels do not move
  // between locks.
  RECT part{3, 2, 9, 7};
  DDSURFACEDESC2 desc{};
  desc.dwSize = 124;
  ASSERT_EQ(surface->Lock(&part, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(static_cast<std::uint8_t*>(desc.lpSurface),
            static_cast<std::uint8_t*>(whole.lpSurface) + 2 * whole.lPitch + 3 * 4);
  ASSERT_EQ(surface->Unlock(&part), DD_OK);

  struct Case {
    RECT rect;
    DWORD size;
    DWORD flags;
    HRESULT expected;
  };
  // Each row departs from a valid lock in one respect: one column too wide, a negative left, zero
  // width, the ends of the coordinate range, a wrong structure size, contradictory wait flags, or
  // an unaccepted flag.
  const Case cases[] = {
      {{0, 0, 21, 10}, 124, DDLOCK_WAIT, DDERR_INVALIDRECT},
      {{-1, 0, 5, 5}, 124, DDLOCK_WAIT, DDERR_INVALIDRECT},
      {{5, 5, 5, 6}, 124, DDLOCK_WAIT, DDERR_INVALIDRECT},
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 124, DDLOCK_WAIT, DDERR_INVALIDRECT},
      {{0, 0, INT32_MAX, 1}, 124, DDLOCK_WAIT, DDERR_INVALIDRECT},
      {{0, 0, 5, 5}, 136, DDLOCK_WAIT, DDERR_INVALIDPARAMS},
      {{0, 0, 5, 5}, 124, DDLOCK_WAIT | DDLOCK_DONOTWAIT, DDERR_INVALIDPARAMS},
      {{0, 0, 5, 5}, 124, DDLOCK_EVENT, DDERR_INVALIDPARAMS},
  };
  for (const Case& c : cases) {
    // Lock takes a pointer to a rectangle that is not const, so each case passes a copy.
    RECT rect = c.rect;
    DDSURFACEDESC2 d{};
    d.dwSize = c.size;
    EXPECT_EQ(surface->Lock(&rect, &d, c.flags, nullptr), c.expected) << rect.left << "," << rect.right;
  }
  EXPECT_EQ(surface->Lock(nullptr, nullptr, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
}

// While a device context is out, the surface refuses a second one, a lock, and use as the source
// of a blit. Each refusal must leave the first context working, since it is painted on and
// released afterwards.
TEST_F(SurfaceTest, DeviceContextPaintsOnTheSurfaceAndIsHandedOutOnce) {
  ComPtr<IDirectDrawSurface7> surface = Create(TextureDesc(6, 3));
  HDC dc = nullptr;
  ASSERT_EQ(surface->GetDC(&dc), DD_OK);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->width, 6);
  EXPECT_EQ(dc->height, 3);
  EXPECT_EQ(dc->bitsPerPixel, 32u);
  EXPECT_GE(dc->pitch, 24);

  HDC second = nullptr;
  // Has an error of its own, apart from the DDERR_SURFACEBUSY that a lock in the way produces.
  EXPECT_EQ(surface->GetDC(&second), DDERR_DCALREADYCREATED);
  DDSURFACEDESC2 desc{};
  desc.dwSize = 124;
  EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  ComPtr<IDirectDrawSurface7> other = Create(TextureDesc(6, 3));
  EXPECT_EQ(other->Blt(nullptr, surface.Get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);

  const std::uint32_t painted = 0x00336699u;
  // Row 2, column 5 is the last pixel of the 6 by 3 surface, so a wrong pitch or height would miss
  // it.
  std::memcpy(dc->bits + 2 * dc->pitch + 5 * 4, &painted, 4);
  // Returning a handle that was not given out is refused and does not end the outstanding one, so
  // the release after it succeeds.
  EXPECT_EQ(surface->ReleaseDC(second), DDERR_INVALIDPARAMS);
  ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);
  EXPECT_EQ(surface->ReleaseDC(dc), DDERR_NODC);
  // The top byte reads back as 0: painting on a surface stores the value as it is, without making
  // it opaque.
  EXPECT_EQ(PixelAt(surface.Get(), 5, 2), painted);
}

// Sizes of the two surfaces and the part of each that takes part in the blit; a rectangle's right
// and bottom edges are exclusive.
struct ScaleCase {
  DWORD srcW, srcH, dstW, dstH;
  RECT srcRect, dstRect;
};

// Compares the blitter with NearestSource, pixel by pixel, inside the destination rectangle, and
// checks that nothing outside it was touched. In the fourth case four source columns spread over
// eleven, so destination column 8 takes 5.5 * 4 / 11 = 2 columns past the left edge, source column
// 4.
TEST_F(SurfaceTest, BltScalesByTheNearestSourcePixel) {
  const ScaleCase cases[] = {
      {7, 5, 13, 9, {0, 0, 7, 5}, {0, 0, 13, 9}},      // enlarged, odd factors
      {13, 9, 5, 3, {0, 0, 13, 9}, {0, 0, 5, 3}},      // reduced
      {10, 10, 10, 10, {0, 0, 10, 10}, {0, 7, 10, 10}},  // one direction only
      {11, 7, 17, 12, {2, 1, 6, 4}, {3, 2, 14, 9}},    // parts of both
      {9, 9, 9, 9, {1, 1, 8, 8}, {1, 1, 8, 8}},        // same size, a plain copy
  };
  // Cannot come from the pattern: Pattern(10, 11) has the same red and green but ends in 0xD5. A
  // pixel of this colour was therefore not written by the blit.
  constexpr std::uint32_t kUntouched = 0xFF0A0B0Cu;
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH << " -> " << c.dstW << "x" << c.dstH);
    ComPtr<IDirectDrawSurface7> source = Patterned(c.srcW, c.srcH);
    ComPtr<IDirectDrawSurface7> dest = Create(PlainDesc(c.dstW, c.dstH));
    ForEachPixel(dest.Get(), [](int, int, std::uint32_t& p) { p = kUntouched; });
    RECT srcRect = c.srcRect, dstRect = c.dstRect;
    ASSERT_EQ(dest->Blt(&dstRect, source.Get(), &srcRect, DDBLT_WAIT, nullptr), DD_OK);

    const int dw = c.dstRect.right - c.dstRect.left, dh = c.dstRect.bottom - c.dstRect.top;
    const int sw = c.srcRect.right - c.srcRect.left, sh = c.srcRect.bottom - c.srcRect.top;
    ForEachPixel(dest.Get(), [&](int x, int y, std::uint32_t& p) {
      const bool inside = x >= c.dstRect.left && x < c.dstRect.right && y >= c.dstRect.top && y < c.dstRect.bottom;
      const std::uint32_t expected =
          inside ? Pattern(NearestSource(x, c.dstRect.left, dw, c.srcRect.left, sw),
                           NearestSource(y, c.dstRect.top, dh, c.srcRect.top, sh))
                 : kUntouched;
      ASSERT_EQ(p, expected) << "at " << x << "," << y;
    });
  }
}

// Null rectangles stand for the whole of each surface, even when the sizes differ. Six columns
// shrink to three, which take source columns 1, 3 and 5, while each of the four rows appears
// twice.
TEST_F(SurfaceTest, BltWithoutRectanglesCopiesWholeSurfaces) {
  ComPtr<IDirectDrawSurface7> source = Patterned(6, 4);
  ComPtr<IDirectDrawSurface7> dest = Create(PlainDesc(3, 8));
  ASSERT_EQ(dest->Blt(nullptr, source.Get(), nullptr, DDBLT_DONOTWAIT, nullptr), DD_OK);
  ForEachPixel(dest.Get(), [&](int x, int y, std::uint32_t& p) {
    ASSERT_EQ(p, Pattern(NearestSource(x, 0, 3, 0, 6), NearestSource(y, 0, 8, 0, 4)));
  });
}

// The expected colours come from the original pattern, so a copy that reads pixels it has already
// replaced fails. In the first case (4, 2) must get the old value of (2, 1), which is itself a
// destination pixel.
TEST_F(SurfaceTest, BltWithinOneSurfaceReadsTheSourceBeforeOverwritingIt) {
  struct Case {
    RECT src, dst;
  };
  // Overlaps in both directions, because a fixed copying order can be right for one and wrong for
  // the other, and with scaling, where source and destination advance at different rates.
  const Case cases[] = {
      {{0, 0, 8, 6}, {2, 1, 10, 7}},   // down and right
      {{3, 2, 11, 8}, {0, 0, 8, 6}},   // up and left
      {{0, 0, 12, 4}, {0, 3, 12, 7}},  // rows only
      {{0, 0, 6, 6}, {1, 1, 11, 9}},   // enlarged onto itself
      {{2, 2, 12, 9}, {0, 0, 5, 4}},   // reduced onto itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dst " << c.dst.left << "," << c.dst.top);
    // A new surface per case, since the blit destroys the pattern it started from.
    ComPtr<IDirectDrawSurface7> surface = Patterned(12, 9);
    RECT src = c.src, dst = c.dst;
    ASSERT_EQ(surface->Blt(&dst, surface.Get(), &src, DDBLT_WAIT, nullptr), DD_OK);
    const int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    const int sw = src.right - src.left, sh = src.bottom - src.top;
    ForEachPixel(surface.Get(), [&](int x, int y, std::uint32_t& p) {
      const bool inside = x >= dst.left && x < dst.right && y >= dst.top && y < dst.bottom;
      const std::uint32_t expected = inside ? Pattern(NearestSource(x, dst.left, dw, src.left, sw),
                                                      NearestSource(y, dst.top, dh, src.top, sh))
                                            : Pattern(x, y);
      ASSERT_EQ(p, expected) << "at " << x << "," << y;
    });
  }
}

// Sends the blitter one bad argument set after another and then checks that the destination still
// holds what it held before: a refusal has to come before the first pixel is written.
TEST_F(SurfaceTest, BltRefusesRectanglesOutsideItsSurfacesAndMalformedCalls) {
  ComPtr<IDirectDrawSurface7> source = Patterned(8, 8);
  ComPtr<IDirectDrawSurface7> dest = Create(PlainDesc(10, 6));
  const std::vector<std::uint32_t> before = Snapshot(dest.Get());
  struct Case {
    RECT dst, src;
    DWORD flags;
    HRESULT expected;
  };
  // The rectangles with INT32_MIN and INT32_MAX catch sizes computed in 32 bits: from a left of
  // INT32_MAX to a right of INT32_MIN the difference wraps round to a width of 1 and would look
  // valid.
  const Case cases[] = {
      {{0, 0, 11, 6}, {0, 0, 8, 8}, DDBLT_WAIT, DDERR_INVALIDRECT},
      {{-1, 0, 4, 4}, {0, 0, 8, 8}, DDBLT_WAIT, DDERR_INVALIDRECT},
      {{0, 0, 10, 7}, {0, 0, 8, 8}, DDBLT_WAIT, DDERR_INVALIDRECT},
      {{4, 0, 4, 4}, {0, 0, 8, 8}, DDBLT_WAIT, DDERR_INVALIDRECT},
      {{5, 0, 4, 4}, {0, 0, 8, 8}, DDBLT_WAIT, DDERR_INVALIDRECT},
      {{0, 0, 4, 4}, {0, 0, 9, 8}, DDBLT_WAIT, DDERR_INVALIDRECT},
      {{0, 0, 4, 4}, {0, -3, 8, 8}, DDBLT_WAIT, DDERR_INVALIDRECT},
      {{0, 0, 4, 4}, {2, 2, 2, 2}, DDBLT_WAIT, DDERR_INVALIDRECT},
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 8, 8}, DDBLT_WAIT, DDERR_INVALIDRECT},
      {{0, 0, 4, 4}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, DDBLT_WAIT, DDERR_INVALIDRECT},
      {{INT32_MAX, 0, INT32_MIN, 4}, {0, 0, 8, 8}, DDBLT_WAIT, DDERR_INVALIDRECT},
      {{0, 0, 4, 4}, {0, 0, 8, 8}, DDBLT_WAIT | DDBLT_DONOTWAIT, DDERR_INVALIDPARAMS},
      {{0, 0, 4, 4}, {0, 0, 8, 8}, DDBLT_WAIT | DDBLT_KEYSRC, DDERR_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    RECT dst = c.dst, src = c.src;
    EXPECT_EQ(dest->Blt(&dst, source.Get(), &src, c.flags, nullptr), c.expected)
        << "dst " << dst.left << "," << dst.top << "," << dst.right << "," << dst.bottom << " src " << src.left
        << "," << src.top << "," << src.right << "," << src.bottom;
  }
  // No source and no fill flag leaves nothing to copy from, which is a bad parameter rather than a
  // bad rectangle.
  EXPECT_EQ(dest->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(Snapshot(dest.Get()), before);
}

// A clipper lets a destination reach past the surface, up to the ends of
// the coordinate range: only the pixels inside are written, each from the
// source pixel under its centre in the whole (scaled) rectangle.
TEST_F(SurfaceTest, ClippedBltTakesRectanglesReachingTheEndsOfTheRange) {
  ComPtr<IDirectDrawSurface7> source = Patterned(5, 3);
  ComPtr<IDirectDrawSurface7> dest = Create(PlainDesc(16, 12));
  // Never given a window, so the clip is the surface itself.
  ComPtr<IDirectDrawClipper> clipper;
  ASSERT_EQ(ddraw_->CreateClipper(0, clipper.put(), nullptr), DD_OK);
  ASSERT_EQ(dest->SetClipper(clipper.Get()), DD_OK);
  // The last two rectangles miss the 16 by 12 surface altogether; they must still succeed and
  // write nothing. In the second the surface sees just the far right of an enormous stretch, so
  // the written columns all show source column 4, and in the third they show column 0.
  const RECT cases[] = {
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
      {INT32_MIN, 2, 9, 12},
      {4, 5, INT32_MAX, INT32_MAX},
      {-3, -2, 20, 14},
      {INT32_MAX - 1, 0, INT32_MAX, 5},
      {INT32_MIN, INT32_MIN, INT32_MIN + 1, INT32_MIN + 1},
  };
  constexpr std::uint32_t kUntouched = 0xFF0A0B0Cu;
  for (const RECT& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
    ForEachPixel(dest.Get(), [](int, int, std::uint32_t& p) { p = kUntouched; });
    RECT rect = c;
    ASSERT_EQ(dest->Blt(&rect, source.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Widened before subtracting, as the full range is 4294967295 wide. For {-3, -2, 20, 14} the
    // width is 23, and column 15 takes 18.5 * 5 / 23 = 4.02, source column 4.
    const std::int64_t w = std::int64_t{c.right} - c.left, h = std::int64_t{c.bottom} - c.top;
    ForEachPixel(dest.Get(), [&](int x, int y, std::uint32_t& p) {
      const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
      const std::uint32_t expected =
          inside ? Pattern(NearestSource(x, c.left, w, 0, 5), NearestSource(y, c.top, h, 0, 3)) : kUntouched;
      ASSERT_EQ(p, expected) << "at " << x << "," << y;
    });

    // Wiped again, or pixels left by the copy could hide a fill that missed them.
    ForEachPixel(dest.Get(), [](int, int, std::uint32_t& p) { p = kUntouched; });
    DDBLTFX fx{};
    fx.dwSize = 100;
    fx.dwFillColor = 0x00445566u;
    ASSERT_EQ(dest->Blt(&rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    ForEachPixel(dest.Get(), [&](int x, int y, std::uint32_t& p) {
      const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
      ASSERT_EQ(p, inside ? 0x00445566u : kUntouched) << "at " << x << "," << y;
    });
  }
}

// The area {2, 1, 7, 5} covers columns 2 to 6 and rows 1 to 4. The fill value goes in as given,
// top byte 0 included, even though the pattern around it is opaque.
TEST_F(SurfaceTest, ColourFillSetsTheRectangleOnly) {
  ComPtr<IDirectDrawSurface7> surface = Patterned(9, 7);
  DDBLTFX fx{};
  fx.dwSize = 100;
  fx.dwFillColor = 0x00123456u;
  RECT area{2, 1, 7, 5};
  ASSERT_EQ(surface->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  ForEachPixel(surface.Get(), [&](int x, int y, std::uint32_t& p) {
    const bool inside = x >= 2 && x < 7 && y >= 1 && y < 5;
    ASSERT_EQ(p, inside ? 0x00123456u : Pattern(x, y)) << x << "," << y;
  });
  // The effects structure is checked by its size as well: 100 is accepted, 136 is not, and a fill
  // without the structure has no colour to use.
  fx.dwSize = 136;
  EXPECT_EQ(surface->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DDERR_INVALIDPARAMS);
  EXPECT_EQ(surface->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
}

// BltFast takes a position instead of a destination rectangle, so the size comes from the source
// part. Here 4 by 4 pixels placed at (6, 5) end exactly at the edge of the 10 by 9 surface, which
// is why the check below tests just the left and top bounds.
TEST_F(SurfaceTest, BltFastCopiesUnscaledToAPosition) {
  ComPtr<IDirectDrawSurface7> source = Patterned(7, 6);
  ComPtr<IDirectDrawSurface7> dest = Create(PlainDesc(10, 9));
  ForEachPixel(dest.Get(), [](int, int, std::uint32_t& p) { p = 0; });
  RECT part{1, 2, 5, 6};
  ASSERT_EQ(dest->BltFast(6, 5, source.Get(), &part, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT), DD_OK);
  ForEachPixel(dest.Get(), [&](int x, int y, std::uint32_t& p) {
    const bool inside = x >= 6 && y >= 5;
    ASSERT_EQ(p, inside ? Pattern(x - 6 + 1, y - 5 + 2) : 0u) << x << "," << y;
  });

  // One column further right and the part would end at 11, past the width of 10.
  EXPECT_EQ(dest->BltFast(7, 5, source.Get(), &part, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
  // The position is unsigned: adding the width of 4 in 32 bits would wrap to 3 and seem to fit.
  EXPECT_EQ(dest->BltFast(0xFFFFFFFFu, 0, source.Get(), &part, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
  EXPECT_EQ(dest->BltFast(0, 0, source.Get(), nullptr, DDBLTFAST_WAIT | DDBLTFAST_DONOTWAIT), DDERR_INVALIDPARAMS);
  // The source has no colour key set, so asking to use one fails.
  EXPECT_EQ(dest->BltFast(0, 0, source.Get(), nullptr, DDBLTFAST_SRCCOLORKEY), DDERR_NOCOLORKEY);

  ComPtr<IDirectDrawClipper> clipper;
  ASSERT_EQ(ddraw_->CreateClipper(0, clipper.put(), nullptr), DD_OK);
  ASSERT_EQ(dest->SetClipper(clipper.Get()), DD_OK);
  // Refused merely because a clipper is attached; the 7 by 6 source would fit at (0, 0).
  EXPECT_EQ(dest->BltFast(0, 0, source.Get(), nullptr, DDBLTFAST_WAIT), DDERR_BLTFASTCANTCLIP);
}

// Goes from 32 bits to 16 and back, so both the dropping of low bits and the widening are checked
// against the original colours.
TEST_F(SurfaceTest, BltConvertsBetweenThirtyTwoAndSixteenBits) {
  DDSURFACEDESC2 desc = PlainDesc(4, 1);
  // Without this flag the format fields below would not count and the surface would take the
  // display format. The masks give five bits to red, six to green and five to blue.
  desc.dwFlags |= DDSD_PIXELFORMAT;
  desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
  desc.ddpfPixelFormat.dwRGBBitCount = 16;
  desc.ddpfPixelFormat.dwRBitMask = 0xF800;
  desc.ddpfPixelFormat.dwGBitMask = 0x07E0;
  desc.ddpfPixelFormat.dwBBitMask = 0x001F;
  ComPtr<IDirectDrawSurface7> narrow = Create(desc);
  ComPtr<IDirectDrawSurface7> wide = Create(TextureDesc(4, 1));
  // The last colour has low values that show rounding: 0xFF8040C0 is stored as 0x8218 and returns
  // as 0xFF8441C6. The second has an alpha of 0x80, which 16 bits cannot hold, so it returns as
  // 0xFF.
  const std::uint32_t colours[4] = {0xFFFF0000u, 0x8000FF00u, 0xFF0000FFu, 0xFF8040C0u};
  ForEachPixel(wide.Get(), [&](int x, int, std::uint32_t& p) { p = colours[x]; });
  ASSERT_EQ(narrow->Blt(nullptr, wide.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);

  DDSURFACEDESC2 locked{};
  locked.dwSize = 124;
  ASSERT_EQ(narrow->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
  ASSERT_EQ(locked.ddpfPixelFormat.dwRGBBitCount, 16u);
  // The surface has a single row, so the pitch plays no part.
  const auto* pixels = static_cast<const std::uint16_t*>(locked.lpSurface);
  for (int x = 0; x < 4; ++x) {
    const std::uint32_t r = (colours[x] >> 16) & 0xFF, g = (colours[x] >> 8) & 0xFF, b = colours[x] & 0xFF;
    EXPECT_EQ(pixels[x], static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3))) << x;
  }
  ASSERT_EQ(narrow->Unlock(nullptr), DD_OK);

  // Back to 32 bits: each field widened by repeating its top bits, opaque.
  ASSERT_EQ(wide->Blt(nullptr, narrow.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  ForEachPixel(wide.Get(), [&](int x, int, std::uint32_t& p) {
    // Shifts each field straight to its kept bits: 19 is red's position 16 plus the 3 bits
    // dropped, 10 is green's 8 plus 2, and 3 is blue's 0 plus 3.
    const std::uint32_t r5 = (colours[x] >> 19) & 0x1F, g6 = (colours[x] >> 10) & 0x3F, b5 = (colours[x] >> 3) & 0x1F;
    const std::uint32_t expected = 0xFF000000u | (r5 << 3 | r5 >> 2) << 16 | (g6 << 2 | g6 >> 4) << 8 | (b5 << 3 | b5 >> 2);
    EXPECT_EQ(p, expected) << x;
  });
}

// With the blitter held busy, calls that may not wait fail and write nothing, while waiting ones
// complete.
TEST_F(SurfaceTest, BusyBlitterRefusesNoWaitCallsAndLetsWaitingOnesThrough) {
  ComPtr<IDirectDrawSurface7> source = Patterned(4, 4);
  ComPtr<IDirectDrawSurface7> dest = Create(PlainDesc(4, 4));
  EXPECT_EQ(dest->GetBltStatus(DDGBS_ISBLTDONE), DD_OK);
  EXPECT_EQ(dest->GetBltStatus(DDGBS_CANBLT), DD_OK);
  // A status query has to ask exactly one question: neither none nor both is accepted.
  EXPECT_EQ(dest->GetBltStatus(0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dest->GetBltStatus(DDGBS_CANBLT | DDGBS_ISBLTDONE), DDERR_INVALIDPARAMS);

  // Static, like the primary's switch, and turned off near the end; the EXPECT checks in between
  // do not return early.
  DisplayHardware::SetBlitterBusy(true);
  EXPECT_EQ(dest->GetBltStatus(DDGBS_ISBLTDONE), DDERR_WASSTILLDRAWING);
  EXPECT_EQ(dest->Blt(nullptr, source.Get(), nullptr, DDBLT_DONOTWAIT, nullptr), DDERR_WASSTILLDRAWING);
  // No flag at all counts as not waiting, and the same holds for the lock below.
  EXPECT_EQ(dest->Blt(nullptr, source.Get(), nullptr, 0, nullptr), DDERR_WASSTILLDRAWING);
  EXPECT_EQ(dest->BltFast(0, 0, source.Get(), nullptr, DDBLTFAST_DONOTWAIT), DDERR_WASSTILLDRAWING);
  DDSURFACEDESC2 desc{};
  desc.dwSize = 124;
  EXPECT_EQ(dest->Lock(nullptr, &desc, 0, nullptr), DDERR_WASSTILLDRAWING);
  // PixelAt locks with DDLOCK_WAIT, so it can look while the blitter is busy. The 0 is what the
  // surface held when it was made, proof that none of the refused copies ran.
  EXPECT_EQ(PixelAt(dest.Get(), 1, 1), 0u);

  EXPECT_EQ(dest->Blt(nullptr, source.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(PixelAt(dest.Get(), 1, 1), Pattern(1, 1));
  DisplayHardware::SetBlitterBusy(false);
  EXPECT_EQ(dest->GetBltStatus(DDGBS_ISBLTDONE), DD_OK);
}

// Draws are announced through a second interface of the same surface. Between BeginWrite and
// EndWrite the surface counts as busy just as if a blit were running, and it is free again as soon
// as the bracket closes.
TEST_F(SurfaceTest, DrawingInProgressKeepsTheSurfaceBusy) {
  ComPtr<IDirectDrawSurface7> source = Patterned(4, 4);
  ComPtr<IDirectDrawSurface7> dest = Create(PlainDesc(4, 4));
  ComPtr<System::Display::ISurfaceAccess> access;
  ASSERT_EQ(dest.As(access), S_OK);
  access->BeginWrite();
  EXPECT_EQ(dest->GetBltStatus(DDGBS_ISBLTDONE), DDERR_WASSTILLDRAWING);
  EXPECT_EQ(dest->Blt(nullptr, source.Get(), nullptr, DDBLT_DONOTWAIT, nullptr), DDERR_WASSTILLDRAWING);
  access->EndWrite();
  EXPECT_EQ(dest->Blt(nullptr, source.Get(), nullptr, DDBLT_DONOTWAIT, nullptr), DD_OK);
  const System::Display::PixelView view = access->Pixels();
  EXPECT_EQ(view.width, 4);
  EXPECT_EQ(view.format, System::Display::PixelFormat::X8R8G8B8);
}

// The draw bracket counts nested draws, ignores an end without a start and
// wakes a blit that waits on another thread once the last draw ends.
TEST_F(SurfaceTest, WaitingBlitsResumeWhenTheLastDrawEnds) {
  ComPtr<IDirectDrawSurface7> source = Patterned(4, 4);
  ComPtr<IDirectDrawSurface7> dest = Create(PlainDesc(4, 4));
  ComPtr<System::Display::ISurfaceAccess> access;
  ASSERT_EQ(dest.As(access), S_OK);
  auto busy = [&] { return dest->GetBltStatus(DDGBS_ISBLTDONE) == DDERR_WASSTILLDRAWING; };

  access->EndWrite();  // unmatched: the count stays at zero
  // Had the unmatched end taken the count to -1, this start would bring it to 0 and the surface
  // would look free.
  access->BeginWrite();
  EXPECT_TRUE(busy());
  access->BeginWrite();
  access->EndWrite();
  EXPECT_TRUE(busy()) << "one draw is still open";
  access->EndWrite();
  EXPECT_FALSE(busy());

  // Repeated because a lost wake-up depends on timing: the last draw may end before the waiter
  // starts, while it is about to sleep, or when it already sleeps. Odd rounds yield first to shift
  // that moment.
  for (int round = 0; round < 200; ++round) {
    access->BeginWrite();
    // Two draws are open, so the first end below must not let the blit through.
    access->BeginWrite();
    // The waiter owns what it uses, so that a waiter never woken can be left behind.
    struct Blit {
      ComPtr<IDirectDrawSurface7> source, dest;
      std::promise<HRESULT> result;
    };
    // Held by both this test and the thread, so the surfaces and the promise stay alive if the
    // thread is left running.
    auto blit = std::make_shared<Blit>(Blit{source, dest, {}});
    std::future<HRESULT> blitted = blit->result.get_future();
    std::thread waiter([blit] {
      blit->result.set_value(blit->dest->Blt(nullptr, blit->source.Get(), nullptr, DDBLT_WAIT, nullptr));
    });
    if (round % 2) std::this_thread::yield();
    access->EndWrite();
    // Just one round in ten spends the extra millisecond, 20 of the 200. A timeout here means the
    // blit is still waiting with one draw open.
    if (round % 10 == 0) {
      EXPECT_EQ(blitted.wait_for(std::chrono::milliseconds(1)), std::future_status::timeout) << "round " << round;
    }
    access->EndWrite();
    if (blitted.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Destroying a thread that is neither joined nor detached ends the whole process, so detach
      // before leaving the test.
      waiter.detach();
      FAIL() << "the waiting blit was not woken in round " << round;
    }
    waiter.join();
    ASSERT_EQ(blitted.get(), DD_OK);
  }
  EXPECT_FALSE(busy());
}

// Follows reference counts through the ledger: a surface holds one on its DirectDraw object and
// one on its clipper, and gives both back when it goes. The clipper itself holds none on the
// DirectDraw object, as the count returns to ddRefs while it is still alive.
TEST_F(SurfaceTest, SurfacesHoldTheirDirectDrawAndClipperUntilReleased) {
  IDirectDraw7* dd = ddraw_.Get();
  const ULONG ddRefs = Ledger::RefCount(dd);
  ComPtr<IDirectDrawSurface7> surface = Create(PlainDesc(8, 8));
  EXPECT_EQ(Ledger::RefCount(dd), ddRefs + 1);

  ComPtr<IDirectDrawClipper> clipper;
  ASSERT_EQ(ddraw_->CreateClipper(0, clipper.put(), nullptr), DD_OK);
  EXPECT_EQ(Ledger::RefCount(clipper.Get()), 1u);
  ASSERT_EQ(surface->SetClipper(clipper.Get()), DD_OK);
  EXPECT_EQ(Ledger::RefCount(clipper.Get()), 2u);
  ComPtr<IDirectDrawClipper> got;
  ASSERT_EQ(surface->GetClipper(got.put()), DD_OK);
  EXPECT_EQ(got, clipper);
  // GetClipper handed out a reference of its own; unless it is dropped here, the count below would
  // be 2.
  got.Reset();
  ASSERT_EQ(surface->SetClipper(nullptr), DD_OK);
  EXPECT_EQ(Ledger::RefCount(clipper.Get()), 1u);
  EXPECT_EQ(surface->GetClipper(got.put()), DDERR_NOCLIPPERATTACHED);
  // Attached again so that releasing the surface, not SetClipper, has to give the reference back.
  ASSERT_EQ(surface->SetClipper(clipper.Get()), DD_OK);

  // Kept as an address for the ledger to look up; the object behind it is gone after the next
  // line.
  IDirectDrawSurface7* raw = surface.Get();
  surface.Reset();
  EXPECT_TRUE(Ledger::IsReleased(raw));
  EXPECT_EQ(Ledger::RefCount(clipper.Get()), 1u);
  EXPECT_EQ(Ledger::RefCount(dd), ddRefs);

  // Released after its DirectDraw object, a surface keeps that alive.
  ComPtr<IDirectDrawSurface7> late = Create(TextureDesc(2, 2));
  // Drops the fixture's own reference, so the surface's is the last one. The blit after it shows
  // the surface still works, and releasing the surface then releases the DirectDraw object too.
  ddraw_.Reset();
  EXPECT_FALSE(Ledger::IsReleased(dd));
  EXPECT_EQ(late->Blt(nullptr, late.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  late.Reset();
  EXPECT_TRUE(Ledger::IsReleased(dd));
  EXPECT_TRUE(Ledger::Problems().empty());
}

}  // namespace
}  // namespace Orvane::Testing
