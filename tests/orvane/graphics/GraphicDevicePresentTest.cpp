// Present and SetPresentTarget: the frame history, the rectangle a windowed
// frame is copied to, a busy blitter, and frames arriving in the window.
#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/PlatformAccess.h"
#include "host/Application.h"
#include "host/Bitmap.h"
#include "host/Form.h"
#include "testing/Instrumentation.h"
#include "system/display/DisplayHardware.h"
#include "system/display/TraceText.h"
#include "tests/orvane/graphics/GraphicsTestSupport.h"

namespace Orvane::Testing {
namespace {

using System::Com::FaultPlan;
using System::Com::Trace;
using System::Display::DisplayHardware;

constexpr DWORD noWait = DDBLT_DONOTWAIT;

// SDL's accelerated window framebuffer goes through the GL driver, which
// leaks at exit from a library already unloaded (LeakSanitizer cannot name
// it to suppress it); these tests read the windows through SDL's plain
// software framebuffer. Set before SDL starts, unless the caller chose.
const int softwareFramebuffer = setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);

class PresentTest : public WindowedDeviceTest {
 protected:
  void SetUp() override {
    WindowedDeviceTest::SetUp();
    form = MakeForm({Width, Height}, {100, 80});
  }
  static std::shared_ptr<Form> MakeForm(Size client, Point at) {
    auto f = std::make_shared<Form>("present test", client);
    f->SetLocation(at);
    f->Show();
    return f;
  }
  // The window's client pixels, as shown.
  static Bitmap Shown(Form& f) {
    Application::DoEvents();
    const Size size = f.ClientSize();
    Bitmap shot(size.Width, size.Height);
    f.DrawToBitmap(shot, Rectangle{0, 0, size.Width, size.Height});
    return shot;
  }
  std::string BltFrom(GraphicObject& source, const std::string& dest) const {
    return "IDirectDrawSurface7::Blt(dest=" + dest + " src=" + System::Display::Text(PlatformAccess::Surface(source)) +
           " srcRect=null flags=" + System::Display::Hex(noWait) + ")";
  }
  std::string ScreenRect(Form& f, int w, int h) const {
    const Point o = f.PointToScreen({0, 0});
    return "(" + std::to_string(o.X) + "," + std::to_string(o.Y) + "," + std::to_string(o.X + w) + "," +
           std::to_string(o.Y + h) + ")";
  }

  std::shared_ptr<Form> form;
};

TEST_F(PresentTest, ShiftsTheHistoryHighestFirstThenCopiesBufferZero) {
  device->Fill(chain->at(0), Color::Red);
  device->Fill(chain->at(1), Color::Lime);
  device->Fill(chain->at(2), Color::Blue);
  device->SetPresentTarget(form);
  Trace::Clear();
  EXPECT_TRUE(device->Present());

  EXPECT_EQ(CallsTo("IDirectDrawSurface7::Blt"),
            (std::vector<std::string>{BltFrom(BackBuffer(1), "null"), BltFrom(BackBuffer(0), "null"),
                                      BltFrom(BackBuffer(0), ScreenRect(*form, Width, Height))}));
  EXPECT_EQ(Rgb(PixelAt(BackBuffer(2), 5, 5)), 0x00FF00u);
  EXPECT_EQ(Rgb(PixelAt(BackBuffer(1), 5, 5)), 0xFF0000u);
  EXPECT_EQ(Rgb(PixelAt(BackBuffer(0), 5, 5)), 0xFF0000u);
}

TEST_F(PresentTest, TheFrameArrivesInTheWindowPixelForPixel) {
  // Four quadrants of different colours, so a shifted or scaled copy shows.
  device->Fill(Color::FromRgb(10, 20, 30));
  device->BeginScene();
  device->Paint(std::vector<PointF>{{0, 0}, {32, 0}, {0, 24}, {32, 24}}, Color::FromRgb(200, 0, 0));
  device->Paint(std::vector<PointF>{{32, 24}, {64, 24}, {32, 48}, {64, 48}}, Color::FromRgb(0, 0, 200));
  device->EndScene();
  device->SetPresentTarget(form);
  ASSERT_TRUE(device->Present());

  const Bitmap shot = Shown(*form);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const std::uint32_t expected = x < 32 && y < 24 ? 0xC80000u : x >= 32 && y >= 24 ? 0x0000C8u : 0x0A141Eu;
      ASSERT_EQ(Rgb(shot.GetPixel(x, y).Packed()), expected) << x << "," << y;
    }
}

TEST_F(PresentTest, AWiderClientGetsTheFrameAtItsOwnSizeInTheTopLeft) {
  auto wide = MakeForm({Width + 40, Height + 30}, {200, 100});
  device->SetPresentTarget(wide);
  Trace::Clear();
  ASSERT_TRUE(device->Present());
  EXPECT_EQ(CallsTo("IDirectDrawSurface7::Blt").back(), BltFrom(BackBuffer(0), ScreenRect(*wide, Width, Height)));
}

TEST_F(PresentTest, ASmallerClientGetsTheWholeFrameScaledDown) {
  auto small = MakeForm({Width / 2, Height / 2}, {300, 100});
  // Left half red, right half blue: scaled to half, the boundary moves to 16.
  device->Fill(Color::Blue);
  device->BeginScene();
  device->Paint(std::vector<PointF>{{0, 0}, {32, 0}, {0, 48}, {32, 48}}, Color::Red);
  device->EndScene();
  device->SetPresentTarget(small);
  Trace::Clear();
  ASSERT_TRUE(device->Present());
  EXPECT_EQ(CallsTo("IDirectDrawSurface7::Blt").back(),
            BltFrom(BackBuffer(0), ScreenRect(*small, Width / 2, Height / 2)));
  const Bitmap shot = Shown(*small);
  EXPECT_EQ(Rgb(shot.GetPixel(2, 10).Packed()), 0xFF0000u);
  EXPECT_EQ(Rgb(shot.GetPixel(15, 10).Packed()), 0xFF0000u);
  EXPECT_EQ(Rgb(shot.GetPixel(16, 10).Packed()), 0x0000FFu);
  EXPECT_EQ(Rgb(shot.GetPixel(31, 23).Packed()), 0x0000FFu);
}

TEST_F(PresentTest, ABusyScreenGivesFalseAfterTheHistoryMoved) {
  device->Fill(chain->at(0), Color::Yellow);
  device->SetPresentTarget(form);
  DisplayHardware::SetPrimaryBusy(true);
  EXPECT_FALSE(device->Present());
  EXPECT_EQ(Rgb(PixelAt(BackBuffer(1), 0, 0)), 0xFFFF00u);
  DisplayHardware::SetPrimaryBusy(false);
  EXPECT_TRUE(device->Present());
}

TEST_F(PresentTest, AFailedHistoryCopyIsIgnored) {
  device->Fill(chain->at(0), Color::Red);
  device->Fill(chain->at(2), Color::Blue);
  device->SetPresentTarget(form);
  FaultPlan::Fail("IDirectDrawSurface7::Blt", 1, DDERR_WASSTILLDRAWING);
  EXPECT_TRUE(device->Present());
  EXPECT_EQ(Rgb(PixelAt(BackBuffer(2), 0, 0)), 0x0000FFu);
  EXPECT_EQ(Rgb(PixelAt(BackBuffer(1), 0, 0)), 0xFF0000u);
}

TEST_F(PresentTest, AnyOtherFailureOfThePresentationRaises) {
  device->SetPresentTarget(form);
  FaultPlan::Fail("IDirectDrawSurface7::Blt", 3, DDERR_SURFACELOST);
  try {
    device->Present();
    FAIL() << "Present did not raise";
  } catch (const StatusException& e) {
    EXPECT_EQ(e.ErrorCode(), DDERR_SURFACELOST);
  }
}

TEST_F(PresentTest, NothingIsCopiedForAClientAreaWithNothingToShow) {
  // Wholly left of or above the screen.
  const Point offScreen[] = {{-Width - 10, 50}, {50, -Height - 10}};
  for (const Point at : offScreen) {
    auto target = MakeForm({Width, Height}, at);
    device->SetPresentTarget(target);
    Trace::Clear();
    EXPECT_TRUE(device->Present()) << at.X << "," << at.Y;
    // Only the two history copies.
    EXPECT_EQ(CallsTo("IDirectDrawSurface7::Blt").size(), 2u) << at.X << "," << at.Y;
  }
  // An empty client area, as a minimised window has.
  const Rectangle empty[] = {{5, 5, 0, Height}, {5, 5, Width, 0}};
  for (const Rectangle bounds : empty) {
    auto target = std::make_shared<Control>(*form, bounds);
    device->SetPresentTarget(target);
    Trace::Clear();
    EXPECT_TRUE(device->Present()) << bounds.Width << "x" << bounds.Height;
    EXPECT_EQ(CallsTo("IDirectDrawSurface7::Blt").size(), 2u) << bounds.Width << "x" << bounds.Height;
  }
}

TEST_F(PresentTest, WithoutAPresentTargetItRefusesBeforeDoingAnything) {
  // A null target is refused and sets nothing.
  EXPECT_THROW(device->SetPresentTarget(nullptr), ArgumentNullException);
  Trace::Clear();
  EXPECT_THROW(device->Present(), InvalidOperationException);
  EXPECT_TRUE(Trace::Calls().empty());
}

TEST_F(PresentTest, EmptiedSlotsAreRefusedBeforeDoingAnything) {
  device->SetPresentTarget(form);
  auto kept = chain->at(1);
  chain->at(1) = nullptr;
  Trace::Clear();
  EXPECT_THROW(device->Present(), InvalidOperationException);
  EXPECT_TRUE(Trace::Calls().empty());
  chain->at(1) = kept;

  kept->Dispose();
  EXPECT_THROW(device->Present(), ObjectDisposedException);
}

TEST_F(PresentTest, AFailedSetHWndKeepsThePreviousTarget) {
  device->SetPresentTarget(form);
  auto other = MakeForm({Width, Height}, {400, 300});
  FaultPlan::Fail("IDirectDrawClipper::SetHWnd", 1, DDERR_INVALIDPARAMS);
  EXPECT_THROW(device->SetPresentTarget(other), StatusException);
  Trace::Clear();
  ASSERT_TRUE(device->Present());
  EXPECT_EQ(CallsTo("IDirectDrawSurface7::Blt").back(), BltFrom(BackBuffer(0), ScreenRect(*form, Width, Height)));
}

TEST_F(PresentTest, AOneBufferChainMakesNoHistoryCopy) {
  Chain single;
  auto one = std::make_shared<GraphicDevice>(Width, Height, 1, single);
  one->SetPresentTarget(form);
  Trace::Clear();
  EXPECT_TRUE(one->Present());
  EXPECT_EQ(CallsTo("IDirectDrawSurface7::Blt").size(), 1u);
  one->Dispose();
}

TEST_F(PresentTest, ADisposedDeviceRefusesBoth) {
  device->Dispose();
  EXPECT_THROW(device->Present(), ObjectDisposedException);
  EXPECT_THROW(device->SetPresentTarget(form), ObjectDisposedException);
}

TEST(FullScreenPresentTest, CopiesTheBackBufferOntoTheWholeScreenAndIgnoresTargets) {
  auto form = std::make_shared<Form>("full screen", Size{640, 480});
  form->Show();
  Chain chain;
  auto device = std::make_shared<GraphicDevice>(*form, 640, 480, 32, 1, chain);
  ASSERT_EQ(chain->size(), 1u);
  Trace::Clear();
  device->SetPresentTarget(nullptr);
  device->SetPresentTarget(form);
  EXPECT_TRUE(Trace::Calls().empty());

  device->Fill(Color::FromRgb(1, 2, 3));
  Trace::Clear();
  EXPECT_TRUE(device->Present());
  const std::string expected = "IDirectDrawSurface7::Blt(dest=null src=" +
                               System::Display::Text(PlatformAccess::Surface(*chain->at(0))) +
                               " srcRect=null flags=" + System::Display::Hex(noWait) + ")";
  EXPECT_EQ(CallsTo("IDirectDrawSurface7::Blt"), (std::vector<std::string>{expected}));
  device->Dispose();
}

}  // namespace
}  // namespace Orvane::Testing
