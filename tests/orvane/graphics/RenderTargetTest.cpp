// Render targets and the surface ownership they share with every
// GraphicObject: exact sizes, one release per surface, the disposed state.
#include <gtest/gtest.h>

#include "testing/PlatformAccess.h"
#include "orvane/graphics/RenderTarget.h"
#include "testing/Instrumentation.h"
#include "tests/orvane/graphics/GraphicsTestSupport.h"

namespace Orvane::Testing {
namespace {

using System::Com::FaultPlan;
using System::Com::Ledger;

using RenderTargetTest = WindowedDeviceTest;

TEST_F(RenderTargetTest, IsExactlyAsLargeAsAsked) {
  for (const Size size : {Size{1, 1}, Size{33, 17}, Size{640, 3}}) {
    auto target = device->CreateRenderTarget(size.Width, size.Height);
    EXPECT_EQ(target->Size(), size);
    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE;
    ASSERT_EQ(PlatformAccess::Surface(*target)->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, static_cast<DWORD>(size.Width));
    EXPECT_EQ(desc.dwHeight, static_cast<DWORD>(size.Height));
    EXPECT_EQ(desc.ddsCaps.dwCaps & (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY),
              DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY);
  }
}

TEST_F(RenderTargetTest, DisposeReleasesTheSurfaceOnceAndKeepsTheSize) {
  auto target = device->CreateRenderTarget(20, 10);
  IDirectDrawSurface7* surface = PlatformAccess::Surface(*target);
  EXPECT_EQ(Ledger::RefCount(surface), 1u);

  target->Dispose();
  EXPECT_TRUE(target->IsDisposed());
  EXPECT_TRUE(Ledger::IsReleased(surface));
  EXPECT_THROW(PlatformAccess::Surface(*target), ObjectDisposedException);
  EXPECT_EQ(target->Size(), (Size{20, 10}));

  target->Dispose();
  target.reset();
  EXPECT_TRUE(Ledger::Problems().empty());
}

TEST_F(RenderTargetTest, EndOfLifeReleasesAnUndisposedSurface) {
  auto target = device->CreateRenderTarget(8, 8);
  IDirectDrawSurface7* surface = PlatformAccess::Surface(*target);
  target.reset();
  EXPECT_TRUE(Ledger::IsReleased(surface));
  EXPECT_TRUE(Ledger::Problems().empty());
}

TEST_F(RenderTargetTest, RefusedSizesRaiseTheStatusAndLeaveNothing) {
  const std::size_t live = Ledger::LiveCount();
  for (const Size size : {Size{0, 10}, Size{10, 0}, Size{-1, 10}, Size{10, -5}}) {
    EXPECT_THROW(device->CreateRenderTarget(size.Width, size.Height), StatusException)
        << size.Width << "x" << size.Height;
    EXPECT_EQ(Ledger::LiveCount(), live);
  }
}

TEST_F(RenderTargetTest, AFailedCreationReleasesTheSurface) {
  FaultLoop loop;
  loop.operation = [&] { device->CreateRenderTarget(16, 16); };
  loop.Run();
}

TEST_F(RenderTargetTest, ADisposedDeviceMakesNone) {
  device->Dispose();
  System::Com::Trace::Clear();
  EXPECT_THROW(device->CreateRenderTarget(4, 4), ObjectDisposedException);
  EXPECT_TRUE(System::Com::Trace::Calls().empty());
}

}  // namespace
}  // namespace Orvane::Testing
