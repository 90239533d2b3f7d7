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

// The flag expected on the history copies as well as on the copy to the screen.
constexpr DWORD kNoWait = DDBLT_DONOTWAIT;

// SDL's accelerated window framebuffer goes through the GL driver, which
// leaks at exit from a library already unloaded (LeakSanitizer cannot name
// it to suppress it); these tests read the windows through SDL's plain
// software framebuffer. Set before SDL starts, unless the caller chose.
const int kSoftwareFramebuffer = setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);

// The form's client area is exactly as large as the back buffers, so a frame presented to it needs
// no scaling. SetUp sets no present target; each test does that itself, which the test without a
// target depends on.
class PresentTest : public WindowedDeviceTest {
 protected:
  void SetUp() override {
    WindowedDeviceTest::SetUp();
    form_ = MakeForm({kWidth, kHeight}, {100, 80});
  }
  static std::shared_ptr<Form> MakeForm(Size client, Point at) {
    auto f = std::make_shared<Form>("present test", client);
    f->SetLocation(at);
    f->Show();
    return f;
  }
  // The window's client pixels, as shown.
  static Bitmap Shown(Form& f) {
    // Pending window messages are handled first, so the capture shows the window in its current
    // state.
    Application::DoEvents();
    const Size size = f.ClientSize();
    Bitmap shot(size.Width, size.Height);
    f.DrawToBitmap(shot, Rectangle{0, 0, size.Width, size.Height});
    return shot;
  }
  // The expected text names the source surface but not the destination surface, so tests that care
  // where a copy went also read the pixels.
  std::string BltFrom(GraphicObject& source, const std::string& dest) const {
    return "IDirectDrawSurface7::Blt(dest=" + dest + " src=" + System::Display::Text(PlatformAccess::Surface(source)) +
           " srcRect=null flags=" + System::Display::Hex(kNoWait) + ")";
  }
  std::string ScreenRect(Form& f, int w, int h) const {
    // Takes the screen position of the client area's own origin, so borders and title bar do not
    // count. For an origin of (100, 80) and a size of 64 x 48 the text is (100,80,164,128).
    const Point o = f.PointToScreen({0, 0});
    return "(" + std::to_string(o.X) + "," + std::to_string(o.Y) + "," + std::to_string(o.X + w) + "," +
           std::to_string(o.Y + h) + ")";
  }

  std::shared_ptr<Form> form_;
};

TEST_F(PresentTest, ShiftsTheHistoryHighestFirstThenCopiesBufferZero) {
  device_->Fill(chain_->at(0), Color::Red);
  device_->Fill(chain_->at(1), Color::Lime);
  device_->Fill(chain_->at(2), Color::Blue);
  device_->SetPresentTarget(form_);
  Trace::Clear();
  EXPECT_TRUE(device_->Present());

  // Buffer 1 goes to 2, then 0 to 1, then 0 to the screen. In the opposite order buffer 1 would be
  // overwritten before it was saved, and buffers 1 and 2 would both end up red.
  EXPECT_EQ(CallsTo("IDirectDrawSurface7::Blt"),
            (std::vector<std::string>{BltFrom(BackBuffer(1), "null"), BltFrom(BackBuffer(0), "null"),
                                      BltFrom(BackBuffer(0), ScreenRect(*form_, kWidth, kHeight))}));
  EXPECT_EQ(Rgb(PixelAt(BackBuffer(2), 5, 5)), 0x00FF00u);
  EXPECT_EQ(Rgb(PixelAt(BackBuffer(1), 5, 5)), 0xFF0000u);
  // Presenting copies buffer 0 and does not clear it.
  EXPECT_EQ(Rgb(PixelAt(BackBuffer(0), 5, 5)), 0xFF0000u);
}

TEST_F(PresentTest, TheFrameArrivesInTheWindowPixelForPixel) {
  // Four quadrants of different colours, so a shifted or scaled copy shows.
  device_->Fill(Color::FromRgb(10, 20, 30));
  device_->BeginScene();
  // Red fills the top left quadrant and blue the bottom right one; the other two keep the colour
  // of the Fill.
  device_->Paint(std::vector<PointF>{{0, 0}, {32, 0}, {0, 24}, {32, 24}}, Color::FromRgb(200, 0, 0));
  device_->Paint(std::vector<PointF>{{32, 24}, {64, 24}, {32, 48}, {64, 48}}, Color::FromRgb(0, 0, 200));
  device_->EndScene();
  device_->SetPresentTarget(form_);
  ASSERT_TRUE(device_->Present());

  const Bitmap shot = Shown(*form_);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t expected = x < 32 && y < 24 ? 0xC80000u : x >= 32 && y >= 24 ? 0x0000C8u : 0x0A141Eu;
      ASSERT_EQ(Rgb(shot.GetPixel(x, y).Packed()), expected) << x << "," << y;
    }
}

TEST_F(PresentTest, AWiderClientGetsTheFrameAtItsOwnSizeInTheTopLeft) {
  // The client area is 104 x 78, and the expected rectangle still measures 64 x 48.
  auto wide = MakeForm({kWidth + 40, kHeight + 30}, {200, 100});
  device_->SetPresentTarget(wide);
  Trace::Clear();
  ASSERT_TRUE(device_->Present());
  EXPECT_EQ(CallsTo("IDirectDrawSurface7::Blt").back(), BltFrom(BackBuffer(0), ScreenRect(*wide, kWidth, kHeight)));
}

TEST_F(PresentTest, ASmallerClientGetsTheWholeFrameScaledDown) {
  auto small = MakeForm({kWidth / 2, kHeight / 2}, {300, 100});
  // Left half red, right half blue: scaled to half, the boundary moves to 16.
  device_->Fill(Color::Blue);
  device_->BeginScene();
  device_->Paint(std::vector<PointF>{{0, 0}, {32, 0}, {0, 48}, {32, 48}}, Color::Red);
  device_->EndScene();
  device_->SetPresentTarget(small);
  Trace::Clear();
  ASSERT_TRUE(device_->Present());
  EXPECT_EQ(CallsTo("IDirectDrawSurface7::Blt").back(),
            BltFrom(BackBuffer(0), ScreenRect(*small, kWidth / 2, kHeight / 2)));
  const Bitmap shot = Shown(*small);
  EXPECT_EQ(Rgb(shot.GetPixel(2, 10).Packed()), 0xFF0000u);
  // Pixels 15 and 16 lie on either side of the scaled boundary, so a shift by one pixel is
  // noticed.
  EXPECT_EQ(Rgb(shot.GetPixel(15, 10).Packed()), 0xFF0000u);
  EXPECT_EQ(Rgb(shot.GetPixel(16, 10).Packed()), 0x0000FFu);
  EXPECT_EQ(Rgb(shot.GetPixel(31, 23).Packed()), 0x0000FFu);
}

TEST_F(PresentTest, ABusyScreenGivesFalseAfterTheHistoryMoved) {
  device_->Fill(chain_->at(0), Color::Yellow);
  device_->SetPresentTarget(form_);
  DisplayHardware::SetPrimaryBusy(true);
  // A busy screen is an ordinary result and not an exception. The history has already moved by
  // then, so a second Present moves it again.
  EXPECT_FALSE(device_->Present());
  EXPECT_EQ(Rgb(PixelAt(BackBuffer(1), 0, 0)), 0xFFFF00u);
  DisplayHardware::SetPrimaryBusy(false);
  EXPECT_TRUE(device_->Present());
}

TEST_F(PresentTest, AFailedHistoryCopyIsIgnored) {
  device_->Fill(chain_->at(0), Color::Red);
  device_->Fill(chain_->at(2), Color::Blue);
  device_->SetPresentTarget(form_);
  // The first Blt is the copy from buffer 1 to 2. It fails, so buffer 2 keeps its blue, while the
  // copy from 0 to 1 and the one to the screen still take place.
  FaultPlan::Fail("IDirectDrawSurface7::Blt", 1, DDERR_WASSTILLDRAWING);
  EXPECT_TRUE(device_->Present());
  EXPECT_EQ(Rgb(PixelAt(BackBuffer(2), 0, 0)), 0x0000FFu);
  EXPECT_EQ(Rgb(PixelAt(BackBuffer(1), 0, 0)), 0xFF0000u);
}

TEST_F(PresentTest, AnyOtherFailureOfThePresentationRaises) {
  device_->SetPresentTarget(form_);
  // With three buffers the first two Blts are history copies, so the third is the one to the
  // screen. Only there does a failure reach the caller.
  FaultPlan::Fail("IDirectDrawSurface7::Blt", 3, DDERR_SURFACELOST);
  try {
    device_->Present();
    FAIL() << "Present did not raise";
  } catch (const StatusException& e) {
    EXPECT_EQ(e.ErrorCode(), DDERR_SURFACELOST);
  }
}

TEST_F(PresentTest, NothingIsCopiedForAClientAreaWithNothingToShow) {
  // Wholly left of or above the screen.
  const Point offScreen[] = {{-kWidth - 10, 50}, {50, -kHeight - 10}};
  for (const Point at : offScreen) {
    auto target = MakeForm({kWidth, kHeight}, at);
    device_->SetPresentTarget(target);
    Trace::Clear();
    // Having nothing to show still counts as success, so the result is true.
    EXPECT_TRUE(device_->Present()) << at.X << "," << at.Y;
    // Only the two history copies.
    EXPECT_EQ(CallsTo("IDirectDrawSurface7::Blt").size(), 2u) << at.X << "," << at.Y;
  }
  // An empty client area, as a minimised window has.
  const Rectangle empty[] = {{5, 5, 0, kHeight}, {5, 5, kWidth, 0}};
  for (const Rectangle bounds : empty) {
    // A child control serves as the target, since it can be given a width or height of zero
    // directly.
    auto target = std::make_shared<Control>(*form_, bounds);
    device_->SetPresentTarget(target);
    Trace::Clear();
    EXPECT_TRUE(device_->Present()) << bounds.Width << "x" << bounds.Height;
    EXPECT_EQ(CallsTo("IDirectDrawSurface7::Blt").size(), 2u) << bounds.Width << "x" << bounds.Height;
  }
}

TEST_F(PresentTest, WithoutAPresentTargetItRefusesBeforeDoingAnything) {
  // A null target is refused and sets nothing.
  EXPECT_THROW(device_->SetPresentTarget(nullptr), ArgumentNullException);
  Trace::Clear();
  EXPECT_THROW(device_->Present(), InvalidOperationException);
  EXPECT_TRUE(Trace::Calls().empty());
}

TEST_F(PresentTest, EmptiedSlotsAreRefusedBeforeDoingAnything) {
  device_->SetPresentTarget(form_);
  // Holds a reference so that the buffer outlives its emptied slot and can be put back for the
  // second half.
  auto kept = chain_->at(1);
  chain_->at(1) = nullptr;
  Trace::Clear();
  EXPECT_THROW(device_->Present(), InvalidOperationException);
  EXPECT_TRUE(Trace::Calls().empty());
  chain_->at(1) = kept;

  // The slot is filled again but its buffer is disposed, which must give a different exception
  // from an empty slot.
  kept->Dispose();
  EXPECT_THROW(device_->Present(), ObjectDisposedException);
}

TEST_F(PresentTest, AFailedSetHWndKeepsThePreviousTarget) {
  device_->SetPresentTarget(form_);
  // Placed away from form_, so the rectangle of the last Blt tells which of the two windows is the
  // target.
  auto other = MakeForm({kWidth, kHeight}, {400, 300});
  FaultPlan::Fail("IDirectDrawClipper::SetHWnd", 1, DDERR_INVALIDPARAMS);
  EXPECT_THROW(device_->SetPresentTarget(other), StatusException);
  Trace::Clear();
  ASSERT_TRUE(device_->Present());
  EXPECT_EQ(CallsTo("IDirectDrawSurface7::Blt").back(), BltFrom(BackBuffer(0), ScreenRect(*form_, kWidth, kHeight)));
}

TEST_F(PresentTest, AOneBufferChainMakesNoHistoryCopy) {
  Chain single;
  auto one = std::make_shared<GraphicDevice>(kWidth, kHeight, 1, single);
  one->SetPresentTarget(form_);
  Trace::Clear();
  EXPECT_TRUE(one->Present());
  // With one buffer there is no older slot to copy into, so the copy to the screen is the only
  // Blt.
  EXPECT_EQ(CallsTo("IDirectDrawSurface7::Blt").size(), 1u);
  one->Dispose();
}

TEST_F(PresentTest, ADisposedDeviceRefusesBoth) {
  device_->Dispose();
  EXPECT_THROW(device_->Present(), ObjectDisposedException);
  EXPECT_THROW(device_->SetPresentTarget(form_), ObjectDisposedException);
}

TEST(FullScreenPresentTest, CopiesTheBackBufferOntoTheWholeScreenAndIgnoresTargets) {
  auto form = std::make_shared<Form>("full screen", Size{640, 480});
  form->Show();
  Chain chain;
  // The chain is filled by the constructor, here with a single buffer, so Present has no history
  // to move.
  auto device = std::make_shared<GraphicDevice>(*form, 640, 480, 32, 1, chain);
  ASSERT_EQ(chain->size(), 1u);
  Trace::Clear();
  // Null raises on a windowed device. Here neither null nor a real form raises, and neither causes
  // a call.
  device->SetPresentTarget(nullptr);
  device->SetPresentTarget(form);
  EXPECT_TRUE(Trace::Calls().empty());

  device->Fill(Color::FromRgb(1, 2, 3));
  Trace::Clear();
  EXPECT_TRUE(device->Present());
  // A null destination rectangle means the whole surface, so the form's position plays no part.
  const std::string expected = "IDirectDrawSurface7::Blt(dest=null src=" +
                               System::Display::Text(PlatformAccess::Surface(*chain->at(0))) +
                               " srcRect=null flags=" + System::Display::Hex(kNoWait) + ")";
  EXPECT_EQ(CallsTo("IDirectDrawSurface7::Blt"), (std::vector<std::string>{expected}));
  device->Dispose();
}

}  // namespace
}  // namespace Orvane::Testing
