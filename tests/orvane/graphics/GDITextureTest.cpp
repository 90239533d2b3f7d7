// GDI textures: made opaque white, painted through a host Graphics as GDI
// paints (colour with alpha 0), wiped by Clear; and the pairing of the
// device context on every failure.
#include <gtest/gtest.h>

#include "testing/PlatformAccess.h"
#include "host/Graphics.h"
#include "orvane/graphics/GDITexture.h"
#include "testing/Instrumentation.h"
#include "tests/orvane/graphics/GraphicsTestSupport.h"

namespace Orvane::Testing {
namespace {

using System::Com::FaultPlan;
using System::Com::Ledger;
using System::Com::Trace;

using GDITextureTest = WindowedDeviceTest;

// The pointer is to a 2 x 2 surface, so the vector holds 4 words, and the comparison covers the
// alpha byte as well as the colour.
TEST_F(GDITextureTest, StartsWithEveryByteFF) {
  auto texture = device_->CreateGDITexture(2, 2);
  EXPECT_EQ(texture->Size(), (Size{2, 2}));
  EXPECT_EQ(ReadPixels(PlatformAccess::Surface(*texture)), (std::vector<std::uint32_t>(4, 0xFFFFFFFFu)));
}

TEST_F(GDITextureTest, PaintingTakesTheColourWithAlphaZeroAndClearWipesIt) {
  auto texture = device_->CreateGDITexture(6, 4);
  auto g = texture->GetGraphics();
  g->FillRectangle(Color::FromRgb(10, 20, 30), Rectangle{1, 1, 2, 2});
  // The device context has to go back before the pixels are read, because a surface cannot be
  // locked while its context is out.
  texture->ReleaseGraphics(*g);

  const auto painted = ReadPixels(PlatformAccess::Surface(*texture));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      // The rectangle is given as x, y, width and height with its right and bottom edges outside,
      // so {1, 1, 2, 2} covers columns 1 and 2 of rows 1 and 2. Colour 10, 20, 30 reads back as
      // 0A, 14, 1E with a top byte of 00.
      const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
      EXPECT_EQ(painted[static_cast<std::size_t>(y * 6 + x)], inside ? 0x000A141Eu : 0xFFFFFFFFu) << x << "," << y;
    }

  texture->Clear();
  EXPECT_EQ(ReadPixels(PlatformAccess::Surface(*texture)), (std::vector<std::uint32_t>(24, 0xFFFFFFFFu)));
}

TEST_F(GDITextureTest, ReleaseGraphicsDisposesTheGraphicsAndGivesBackTheDC) {
  auto texture = device_->CreateGDITexture(4, 4);
  auto g = texture->GetGraphics();
  // Cleared after GetGraphics, so the list below holds only what ReleaseGraphics itself calls.
  Trace::Clear();
  texture->ReleaseGraphics(*g);
  EXPECT_EQ(Trace::Methods(), (std::vector<std::string>{"IDirectDrawSurface7::ReleaseDC"}));
  EXPECT_THROW(g->Clear(Color::Red), ObjectDisposedException);
  // The device context is back: the surface locks again.
  EXPECT_NO_THROW(texture->Clear());
}

TEST_F(GDITextureTest, AFailingReleaseDCKeepsTheGraphicsUndisposed) {
  auto texture = device_->CreateGDITexture(4, 4);
  auto g = texture->GetGraphics();
  // The fault hits the next ReleaseDC once; the second ReleaseGraphics further down therefore
  // succeeds and disposes g.
  FaultPlan::Fail("IDirectDrawSurface7::ReleaseDC", 1, DDERR_GENERIC);
  try {
    texture->ReleaseGraphics(*g);
    FAIL() << "ReleaseGraphics did not raise";
  } catch (const StatusException& e) {
    EXPECT_EQ(e.ErrorCode(), DDERR_GENERIC);
  }
  // g has its device context back (GetHdc works again) and is not disposed.
  EXPECT_NO_THROW(g->FillRectangle(Color::Blue, Rectangle{0, 0, 1, 1}));
  texture->ReleaseGraphics(*g);
  EXPECT_THROW(g->Clear(Color::Red), ObjectDisposedException);
}

TEST_F(GDITextureTest, AFailingGetDCRaisesItsStatus) {
  auto texture = device_->CreateGDITexture(4, 4);
  FaultPlan::Fail("IDirectDrawSurface7::GetDC", 1, DDERR_CANTCREATEDC);
  try {
    texture->GetGraphics();
    FAIL() << "GetGraphics did not raise";
  } catch (const StatusException& e) {
    EXPECT_EQ(e.ErrorCode(), DDERR_CANTCREATEDC);
  }
  // Clear locks the surface, so its success shows that the failed GetDC left no context
  // outstanding.
  EXPECT_NO_THROW(texture->Clear());
}

TEST_F(GDITextureTest, EveryFailingStepOfCreationReleasesTheSurface) {
  FaultLoop loop;
  // The returned pointer is dropped at once, so the test itself keeps no texture alive when a step
  // fails.
  loop.operation = [&] { device_->CreateGDITexture(3, 7); };
  loop.Run();
}

TEST_F(GDITextureTest, AFailingLockOrUnlockInClearRaisesItsStatus) {
  auto texture = device_->CreateGDITexture(3, 3);
  FaultLoop loop;
  // The texture is made outside the operation, so creation is not among the steps that are made to
  // fail.
  loop.operation = [&] { texture->Clear(); };
  loop.Run();
}

TEST_F(GDITextureTest, ADisposedTextureRefusesPainting) {
  auto texture = device_->CreateGDITexture(4, 4);
  auto g = texture->GetGraphics();
  // Two full rounds of GetGraphics and ReleaseGraphics come first: a release must leave the
  // texture ready to hand out another Graphics.
  texture->ReleaseGraphics(*g);
  auto other = texture->GetGraphics();
  texture->ReleaseGraphics(*other);
  texture->Dispose();
  EXPECT_THROW(texture->GetGraphics(), ObjectDisposedException);
  EXPECT_THROW(texture->Clear(), ObjectDisposedException);
  EXPECT_THROW(texture->ReleaseGraphics(*other), ObjectDisposedException);
  // The size stays readable after Dispose, unlike the painting calls above.
  EXPECT_EQ(texture->Size(), (Size{4, 4}));
}

}  // namespace
}  // namespace Orvane::Testing
