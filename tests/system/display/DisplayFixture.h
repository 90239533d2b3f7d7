/*
 * Ground shared by the display tests: a descriptor goes into Create, a surface comes back, and
 * pixels filled from Pattern let a test compute by arithmetic what a blit must leave behind. SetUp
 * has to succeed first, since both Create and Patterned go through ddraw_. NearestSource supplies
 * the expected coordinate when a blit scales, and ForEachPixel or PixelAt reads the result. Those
 * two take their own lock, so the surface must be 32-bit and not already locked by the caller.
 */
#pragma once
// A DirectDraw object at normal cooperative level, and helpers that make
// surfaces and read or write their pixels through Lock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

#include "orvane/graphics/platform/DirectDraw7.h"
#include "base/ComPtr.h"

namespace Orvane::Testing {

// Names no pixel format, so the surface gets the display's format, without an alpha mask.
inline DDSURFACEDESC2 PlainDesc(DWORD width, DWORD height) {
  DDSURFACEDESC2 desc{};
  // The structure holds a pointer, so sizeof would vary with pointer width; a lock passing 136 is
  // refused with DDERR_INVALIDPARAMS.
  desc.dwSize = 124;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
  desc.dwWidth = width;
  desc.dwHeight = height;
  return desc;
}

inline DDSURFACEDESC2 TextureDesc(DWORD width, DWORD height) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = 124;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
  desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
  desc.dwWidth = width;
  desc.dwHeight = height;
  desc.ddpfPixelFormat.dwFlags = DDPF_ALPHAPIXELS | DDPF_RGB;
  desc.ddpfPixelFormat.dwRGBBitCount = 32;
  desc.ddpfPixelFormat.dwRGBAlphaBitMask = 0xFF000000u;
  desc.ddpfPixelFormat.dwRBitMask = 0x00FF0000u;
  desc.ddpfPixelFormat.dwGBitMask = 0x0000FF00u;
  desc.ddpfPixelFormat.dwBBitMask = 0x000000FFu;
  return desc;
}

// Gives no width or height: the primary surface takes its size from the screen.
inline DDSURFACEDESC2 PrimaryDesc() {
  DDSURFACEDESC2 desc{};
  desc.dwSize = 124;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  return desc;
}

inline DDSURFACEDESC2 FlipChainDesc(DWORD backBuffers) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = 124;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
  // Counts the back buffers without the front one, so 1 makes a chain of two surfaces.
  desc.dwBackBufferCount = backBuffers;
  return desc;
}

// Reads or writes every pixel of a 32-bit surface through a lock.
inline void ForEachPixel(IDirectDrawSurface7* surface, const std::function<void(int x, int y, std::uint32_t& pixel)>& f) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = 124;
  ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  ASSERT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
  auto* bytes = static_cast<std::uint8_t*>(desc.lpSurface);
  for (DWORD y = 0; y < desc.dwHeight; ++y) {
    for (DWORD x = 0; x < desc.dwWidth; ++x) {
      std::uint32_t pixel;
      // Rows lie lPitch bytes apart, which may exceed width * 4: with a pitch of 24, pixel (5, 2)
      // starts at byte 2 * 24 + 5 * 4 = 68.
      std::memcpy(&pixel, bytes + std::ptrdiff_t{desc.lPitch} * y + x * 4, 4);
      f(static_cast<int>(x), static_cast<int>(y), pixel);
      std::memcpy(bytes + std::ptrdiff_t{desc.lPitch} * y + x * 4, &pixel, 4);
    }
  }
  ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
}

inline std::uint32_t PixelAt(IDirectDrawSurface7* surface, int px, int py) {
  std::uint32_t found = 0;
  ForEachPixel(surface, [&](int x, int y, std::uint32_t& pixel) {
    if (x == px && y == py) found = pixel;
  });
  return found;
}

// A colour that tells every pixel apart from every other.
constexpr std::uint32_t Pattern(int x, int y) noexcept {
  // Pattern(7, 5) is 0xFF070572, the last byte being 49 + 65 = 114. Coordinates count modulo 256.
  return 0xFF000000u | static_cast<std::uint32_t>(x & 0xFF) << 16 | static_cast<std::uint32_t>(y & 0xFF) << 8 |
         static_cast<std::uint32_t>((x * 7 + y * 13) & 0xFF);
}

// The source coordinate a nearest-neighbour scaler takes for destination
// coordinate d: the source pixel under the destination pixel's centre.
inline int NearestSource(std::int64_t d, std::int64_t destStart, std::int64_t destSize, std::int64_t srcStart,
                         std::int64_t srcSize) {
  // Shrinking 13 columns from 7, d = 6 gives 6.5 * 7 / 13 = 3.5, so source column 3.
  return static_cast<int>(srcStart + static_cast<std::int64_t>(std::floor(
                                         (static_cast<double>(d - destStart) + 0.5) * static_cast<double>(srcSize) /
                                         static_cast<double>(destSize))));
}

class DisplayFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC, IID_IDirectDraw7, ddraw_.putVoid()), S_OK);
    ASSERT_EQ(ddraw_->Initialize(nullptr), DD_OK);
    // Must come before any CreateSurface; the normal level needs no window.
    ASSERT_EQ(ddraw_->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  }

  ComPtr<IDirectDrawSurface7> Create(DDSURFACEDESC2 desc) {
    ComPtr<IDirectDrawSurface7> surface;
    // EXPECT, because ASSERT cannot return from a function with a result; on failure the caller
    // gets an empty pointer.
    EXPECT_EQ(ddraw_->CreateSurface(&desc, surface.put(), nullptr), DD_OK);
    return surface;
  }

  ComPtr<IDirectDrawSurface7> Patterned(DWORD width, DWORD height) {
    ComPtr<IDirectDrawSurface7> surface = Create(PlainDesc(width, height));
    if (surface) ForEachPixel(surface.Get(), [](int x, int y, std::uint32_t& p) { p = Pattern(x, y); });
    return surface;
  }

  ComPtr<IDirectDraw7> ddraw_;
};

}  // namespace Orvane::Testing
