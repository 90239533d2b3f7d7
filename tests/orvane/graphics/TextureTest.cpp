// CreateTexture: the surface asked for, the pixel copy, the colour key, and
// what every failure leaves behind.
#include <gtest/gtest.h>

#include "testing/PlatformAccess.h"
#include "host/Bitmap.h"
#include "orvane/graphics/Texture.h"
#include "testing/Instrumentation.h"
#include "tests/orvane/graphics/GraphicsTestSupport.h"

namespace Orvane::Testing {
namespace {

using System::Com::FaultPlan;
using System::Com::Ledger;
using System::Com::Trace;

using TextureTest = WindowedDeviceTest;

// A w x h bitmap whose every pixel differs: (x, y) has red 10x, green 20y,
// blue x+y and alpha 255 - 7(x+y).
Bitmap Numbered(int w, int h) {
  // The values stay within a byte for the small sizes used here. In a 3x5 bitmap the last pixel
  // (2, 4) has alpha 255 - 42 = 213, red 20, green 80 and blue 6. Alpha would wrap once x + y
  // passes 36.
  Bitmap bitmap(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bitmap.SetPixel(x, y,
                      Color::FromArgb(static_cast<std::uint8_t>(255 - 7 * (x + y)), static_cast<std::uint8_t>(10 * x),
                                      static_cast<std::uint8_t>(20 * y), static_cast<std::uint8_t>(x + y)));
  return bitmap;
}

TEST_F(TextureTest, CopiesEveryPixelUnchangedAtTheBitmapsSize) {
  // More rows than columns, so width and height mixed up anywhere in the copy would misplace
  // pixels.
  Bitmap bitmap = Numbered(3, 5);
  auto texture = device_->CreateTexture(bitmap, Color::Empty);
  EXPECT_EQ(texture->Size(), (Size{3, 5}));
  const auto pixels = ReadPixels(PlatformAccess::Surface(*texture));
  ASSERT_EQ(pixels.size(), 15u);
  // ReadPixels gives the rows back to back without the surface's pitch, so pixel (x, y) is at y *
  // 3 + x, and (2, 4) is the last of the 15.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(pixels[static_cast<std::size_t>(y * 3 + x)], bitmap.GetPixel(x, y).Packed()) << x << "," << y;
}

TEST_F(TextureTest, AHalfTransparentRedPixelArrivesAsItsFourBytes) {
  Bitmap bitmap(1, 1);
  // As a number this colour is 0x80FF0000. Stored in little-endian order its bytes run blue,
  // green, red, alpha: 00 00 FF 80.
  bitmap.SetPixel(0, 0, Color::FromArgb(0x80, 0xFF, 0, 0));
  auto texture = device_->CreateTexture(bitmap, Color::Empty);
  DDSURFACEDESC2 desc{};
  desc.dwSize = DDSURFACEDESC2_SIZE;
  // The assertion ends the test if the lock fails, because lpSurface may be read only between a
  // successful Lock and its Unlock.
  ASSERT_EQ(PlatformAccess::Surface(*texture)->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
  const auto* bytes = static_cast<const std::uint8_t*>(desc.lpSurface);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0x00);
  EXPECT_EQ(bytes[2], 0xFF);
  EXPECT_EQ(bytes[3], 0x80);
  PlatformAccess::Surface(*texture)->Unlock(nullptr);
}

TEST_F(TextureTest, AsksForA32BitManagedTextureAndLocksWriteOnly) {
  Bitmap bitmap = Numbered(4, 2);
  // Drops the calls made while the device was set up, so the lists below hold just what
  // CreateTexture does.
  Trace::Clear();
  auto texture = device_->CreateTexture(bitmap, Color::Empty);
  // Exact and in order: an extra lock, a colour key set on the surface or a second surface would
  // fail here.
  EXPECT_EQ(Trace::Methods(), (std::vector<std::string>{"IDirectDraw7::CreateSurface", "IDirectDrawSurface7::Lock",
                                                         "IDirectDrawSurface7::Unlock"}));
  // The flags are the wait bit 0x1 plus the write-only bit 0x20; a null rectangle locks the whole
  // surface.
  EXPECT_EQ(CallsTo("IDirectDrawSurface7::Lock"), (std::vector<std::string>{"IDirectDrawSurface7::Lock(rect=null flags=0x21)"}));
  // The description passed in: caps, width, height and pixel format given;
  // a texture in the managed store; 32-bit ARGB.
  EXPECT_EQ(CallsTo("IDirectDraw7::CreateSurface"),
            (std::vector<std::string>{"IDirectDraw7::CreateSurface(size=124 flags=0x1007 caps=0x1000 caps2=0x10 "
                                      "width=4 height=2 backBuffers=0 format={size=0 flags=0x41 fourcc=0x0 bits=32 "
                                      "a=0xFF000000 r=0xFF0000 g=0xFF00 b=0xFF})"}));

  // The surface made from it.
  DDSURFACEDESC2 desc{};
  // DirectDraw checks dwSize before it fills the description, so it has to be set first.
  desc.dwSize = DDSURFACEDESC2_SIZE;
  ASSERT_EQ(PlatformAccess::Surface(*texture)->GetSurfaceDesc(&desc), DD_OK);
  EXPECT_EQ(desc.dwWidth, 4u);
  EXPECT_EQ(desc.dwHeight, 2u);
  // Tested bit by bit, because a created surface can report more capabilities than were asked for.
  EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_TEXTURE);
  EXPECT_TRUE(desc.ddsCaps.dwCaps2 & DDSCAPS2_TEXTUREMANAGE);
  EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
  EXPECT_EQ(desc.ddpfPixelFormat.dwRGBAlphaBitMask, 0xFF000000u);
  EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, 0x00FF0000u);
  EXPECT_EQ(desc.ddpfPixelFormat.dwGBitMask, 0x0000FF00u);
  EXPECT_EQ(desc.ddpfPixelFormat.dwBBitMask, 0x000000FFu);
}

TEST_F(TextureTest, AColourKeyMakesTheBitmapsKeyedPixelsTransparentInPlace) {
  Bitmap bitmap(2, 1);
  bitmap.SetPixel(0, 0, Color::Magenta);
  bitmap.SetPixel(1, 0, Color::Lime);
  auto texture = device_->CreateTexture(bitmap, Color::Magenta);
  // The key is applied to the caller's bitmap, not to a private copy, so the caller sees the keyed
  // pixel turn transparent as well.
  EXPECT_EQ(bitmap.GetPixel(0, 0).A(), 0);
  EXPECT_EQ(bitmap.GetPixel(1, 0), Color::Lime);
  const auto pixels = ReadPixels(PlatformAccess::Surface(*texture));
  // Just the alpha is checked: the colour left under a transparent pixel is not part of what this
  // test fixes.
  EXPECT_EQ(pixels[0] >> 24, 0u);
  EXPECT_EQ(pixels[1], Color::Lime.Packed());
}

TEST_F(TextureTest, WithoutAKeyTheBitmapIsUntouchedAndItsAlphaArrives) {
  Bitmap bitmap(2, 1);
  // Translucent magenta, to show that neither its colour nor its alpha of 0x40 is altered on the
  // way. The second pixel equals the "no key" value itself.
  bitmap.SetPixel(0, 0, Color::FromArgb(0x40, 255, 0, 255));
  bitmap.SetPixel(1, 0, Color::FromArgb(0, 0, 0, 0));
  // Any colour whose ARGB value is 0 means no key.
  auto texture = device_->CreateTexture(bitmap, Color::FromArgb(0, 0, 0, 0));
  EXPECT_EQ(bitmap.GetPixel(0, 0), Color::FromArgb(0x40, 255, 0, 255));
  EXPECT_EQ(ReadPixels(PlatformAccess::Surface(*texture))[0], 0x40FF00FFu);
}

TEST_F(TextureTest, AFailedSurfaceCreationLeavesTheBitmapAsItWas) {
  Bitmap bitmap(1, 1);
  bitmap.SetPixel(0, 0, Color::Magenta);
  // The key is applied after the surface exists. With the first creation failing, the magenta
  // pixel must still be opaque; keying the bitmap earlier would leave the caller with a changed
  // picture and no texture.
  FaultPlan::Fail("IDirectDraw7::CreateSurface", 1, DDERR_OUTOFVIDEOMEMORY);
  EXPECT_THROW(device_->CreateTexture(bitmap, Color::Magenta), StatusException);
  EXPECT_EQ(bitmap.GetPixel(0, 0), Color::Magenta);
}

TEST_F(TextureTest, EveryFailingStepReleasesTheSurfaceAndUnlocksTheBitmap) {
  Bitmap bitmap = Numbered(5, 3);
  FaultLoop loop;
  // The texture is discarded at once, so nothing outlives a pass. The same bitmap serves all
  // passes, which works only if a failed one gives up its lock.
  loop.operation = [&] { device_->CreateTexture(bitmap, Color::Empty); };
  // GetPixel raises while a lock is out.
  loop.afterFailure = [&](const std::string& where) { EXPECT_NO_THROW(bitmap.GetPixel(0, 0)) << where; };
  loop.Run();
}

TEST_F(TextureTest, ADisposedDeviceMakesNone) {
  Bitmap bitmap(2, 2);
  // The bitmap is made before the disposal, so the exception can come only from the device.
  device_->Dispose();
  EXPECT_THROW(device_->CreateTexture(bitmap, Color::Empty), ObjectDisposedException);
}

}  // namespace
}  // namespace Orvane::Testing
