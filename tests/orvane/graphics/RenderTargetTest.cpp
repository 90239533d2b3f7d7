// Render targets and the surface ownership they share with every
// GraphicObject: exact sizes, one release per surface, the disposed state.
#include <gtest/gtest.h>

#include "testing/PlatformAccess.h"
#include "host/Bitmap.h"
#include "orvane/graphics/RenderTarget.h"
#include "orvane/graphics/Texture.h"
#include "testing/Instrumentation.h"
#include "tests/orvane/graphics/GraphicsTestSupport.h"

namespace Orvane::Testing {
namespace {

using System::Com::FaultPlan;
using System::Com::Ledger;

using RenderTargetTest = WindowedDeviceTest;

TEST_F(RenderTargetTest, IsExactlyAsLargeAsAsked) {
  // None of these sizes is square and a power of two except 1x1, so a surface rounded up or with
  // its sides swapped would fail on 33x17 or 640x3.
  for (const Size size : {Size{1, 1}, Size{33, 17}, Size{640, 3}}) {
    auto target = device_->CreateRenderTarget(size.Width, size.Height);
    EXPECT_EQ(target->Size(), size);
    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE;
    ASSERT_EQ(PlatformAccess::Surface(*target)->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, static_cast<DWORD>(size.Width));
    EXPECT_EQ(desc.dwHeight, static_cast<DWORD>(size.Height));
    // The mask drops whatever other capabilities the surface reports; the comparison then needs
    // all three bits set at once, not just one of them.
    EXPECT_EQ(desc.ddsCaps.dwCaps & (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY),
              DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY);
  }
}

TEST_F(RenderTargetTest, DisposeReleasesTheSurfaceOnceAndKeepsTheSize) {
  auto target = device_->CreateRenderTarget(20, 10);
  IDirectDrawSurface7* surface = PlatformAccess::Surface(*target);
  // A count of one shows that the target holds the sole reference and that fetching the pointer
  // added none. The raw pointer is borrowed: after Dispose it serves as a key into the ledger and
  // must not be called through.
  EXPECT_EQ(Ledger::RefCount(surface), 1u);

  target->Dispose();
  EXPECT_TRUE(target->IsDisposed());
  EXPECT_TRUE(Ledger::IsReleased(surface));
  EXPECT_THROW(PlatformAccess::Surface(*target), ObjectDisposedException);
  // The size has to come from the target itself, since the surface that could report it is gone by
  // now.
  EXPECT_EQ(target->Size(), (Size{20, 10}));

  // Both a repeated Dispose and the destructor run after the release; a second release from either
  // would show up as a ledger problem.
  target->Dispose();
  target.reset();
  EXPECT_TRUE(Ledger::Problems().empty());
}

TEST_F(RenderTargetTest, EndOfLifeReleasesAnUndisposedSurface) {
  auto target = device_->CreateRenderTarget(8, 8);
  IDirectDrawSurface7* surface = PlatformAccess::Surface(*target);
  target.reset();
  EXPECT_TRUE(Ledger::IsReleased(surface));
  EXPECT_TRUE(Ledger::Problems().empty());
}

TEST_F(RenderTargetTest, RefusedSizesRaiseTheStatusAndLeaveNothing) {
  // The fixture's device may have live objects of its own, so the check compares against this
  // count instead of zero.
  const std::size_t live = Ledger::LiveCount();
  for (const Size size : {Size{0, 10}, Size{10, 0}, Size{-1, 10}, Size{10, -5}}) {
    EXPECT_THROW(device_->CreateRenderTarget(size.Width, size.Height), StatusException)
        << size.Width << "x" << size.Height;
    EXPECT_EQ(Ledger::LiveCount(), live);
  }
}

TEST_F(RenderTargetTest, AFailedCreationReleasesTheSurface) {
  FaultLoop loop;
  // The returned target is dropped inside the operation, so a pass that succeeds gives its surface
  // back as well.
  loop.operation = [&] { device_->CreateRenderTarget(16, 16); };
  loop.Run();
}

TEST_F(RenderTargetTest, ADisposedDeviceMakesNone) {
  device_->Dispose();
  // Cleared after the disposal, so that the device's own release calls don't count. The empty
  // trace below then proves the exception comes before a platform call is made.
  System::Com::Trace::Clear();
  EXPECT_THROW(device_->CreateRenderTarget(4, 4), ObjectDisposedException);
  EXPECT_TRUE(System::Com::Trace::Calls().empty());
}

TEST_F(RenderTargetTest, CopyToBitmapReadsTheDrawnPixelsBack) {
  auto target = device_->CreateRenderTarget(5, 3);
  // Red, green and blue differ, so channels swapped on the way back would be noticed.
  device_->Fill(target, Color::FromArgb(255, 10, 200, 30));
  const Bitmap copy = target->CopyToBitmap();
  ASSERT_EQ(copy.Size(), (Size{5, 3}));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(copy.GetPixel(x, y).ToArgb(), Color::FromArgb(255, 10, 200, 30).ToArgb());

  // A texture keeps its alpha.
  Bitmap picture(2, 1);
  picture.SetPixel(0, 0, Color::FromArgb(64, 1, 2, 3));
  picture.SetPixel(1, 0, Color::FromArgb(255, 4, 5, 6));
  // The texture is a temporary that ends with this statement, so the bitmap read below must hold
  // its own pixels.
  const Bitmap texels = device_->CreateTexture(picture, Color::Empty)->CopyToBitmap();
  EXPECT_EQ(texels.GetPixel(0, 0).ToArgb(), Color::FromArgb(64, 1, 2, 3).ToArgb());
  EXPECT_EQ(texels.GetPixel(1, 0).ToArgb(), Color::FromArgb(255, 4, 5, 6).ToArgb());

  target->Dispose();
  EXPECT_THROW(target->CopyToBitmap(), ObjectDisposedException);
  EXPECT_TRUE(Ledger::Problems().empty());
}

}  // namespace
}  // namespace Orvane::Testing
