// Presentation: blits to the primary surface reach the windows that show
// that part of the screen (through a clipper, only its window), windowed and
// full-screen; a presentation stays in flight until the window system takes
// it, and the primary surface is busy meanwhile.
#include <gtest/gtest.h>

#include "host/Application.h"
#include "host/Bitmap.h"
#include "host/Graphics.h"
#include "host/Form.h"
#include "system/display/DisplayHardware.h"
#include "system/window/ScreenCapture.h"
#include "system/window/VideoSystem.h"
#include "system/window/Window.h"
#include "tests/system/display/DisplayFixture.h"

namespace Orvane::Testing {
namespace {

using System::Display::DisplayHardware;
using System::Window::CapturedImage;
using System::Window::ScreenCapture;
using System::Window::VideoSystem;

// What a captured client area holds where nothing has been presented, which makes it the sign that
// a blit did not reach a window.
constexpr std::uint32_t kFormBackground = 0xFFF0F0F0u;

// Captures in client coordinates, so At(0, 0) is the control's own top left pixel wherever the
// control sits on the screen.
CapturedImage ClientOf(Control& control) {
  const Size size = control.ClientSize();
  return ScreenCapture::Client(control.NativeWindow(), RECT{0, 0, size.Width, size.Height});
}

// Two windows that do not overlap: target_ covers desktop columns 100 to 299 and rows 80 to 229,
// other_ columns 400 to 519 and rows 300 to 389. The clipper names target_ alone, so a presented
// pixel found in other_ means clipping failed.
class PresentationTest : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    target_.SetLocation({100, 80});
    target_.Show();
    other_.SetLocation({400, 300});
    other_.Show();
    Application::DoEvents();
    primary_ = Create(PrimaryDesc());
    ASSERT_EQ(ddraw_->CreateClipper(0, clipper_.put(), nullptr), DD_OK);
    // Needs the window's handle, so target_ is shown first. The clipper is then attached to the
    // primary, and later SetHWnd calls on it still take effect there.
    ASSERT_EQ(clipper_->SetHWnd(0, target_.Handle()), DD_OK);
    ASSERT_EQ(primary_->SetClipper(clipper_.Get()), DD_OK);
  }

  // The forms are declared before the surface and clipper, so destruction in reverse order drops
  // the clipper and the primary before the windows they refer to, and the base's ddraw_ last.
  Form target_{"target", {200, 150}};
  Form other_{"other", {120, 90}};
  ComPtr<IDirectDrawSurface7> primary_;
  ComPtr<IDirectDrawClipper> clipper_;
};

// Destination and frame are both 200 by 150, so nothing is scaled and client pixel (x, y) must
// equal frame pixel (x, y). The origin is checked first because other tests write {100, 80, 300,
// 230} as plain numbers.
TEST_F(PresentationTest, BlitThroughTheClipperLandsInTheWindowsClientArea) {
  ComPtr<IDirectDrawSurface7> frame = Patterned(200, 150);
  const Point origin = target_.PointToScreen({0, 0});
  ASSERT_EQ(origin, (Point{100, 80}));
  RECT dest{origin.X, origin.Y, origin.X + 200, origin.Y + 150};
  ASSERT_EQ(primary_->Blt(&dest, frame.Get(), nullptr, DDBLT_DONOTWAIT, nullptr), DD_OK);

  // No event pump runs between the blit and this capture: the window's pixels are already there
  // while the presentation still counts as in flight.
  const CapturedImage client = ClientOf(target_);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(client.At(x, y), Pattern(x, y)) << x << "," << y;
  for (std::uint32_t pixel : ClientOf(other_).argb) ASSERT_EQ(pixel, kFormBackground);

  // The primary surface is the screen: the frame sits at the window's place.
  EXPECT_EQ(PixelAt(primary_.Get(), 100 + 7, 80 + 5), Pattern(7, 5));
  // Column 99 is the one just left of the window. Read through a lock, an untouched desktop pixel
  // is 0, whereas a screenshot reports it as opaque black, 0xFF000000.
  EXPECT_EQ(PixelAt(primary_.Get(), 99, 80), 0u);
}

// The host's screenshots see the presented frame: a window's own pixels,
// and the screen around it.
TEST_F(PresentationTest, ScreenshotsThroughTheHostShowThePresentedFrame) {
  ComPtr<IDirectDrawSurface7> frame = Patterned(200, 150);
  RECT dest{100, 80, 300, 230};
  ASSERT_EQ(primary_->Blt(&dest, frame.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  Application::DoEvents();

  Bitmap window(200, 150);
  target_.DrawToBitmap(window, Rectangle{0, 0, 200, 150});
  Bitmap screen(40, 30);
  // Copies desktop columns 90 to 129 and rows 70 to 99, so bitmap pixel (x, y) is client pixel (x
  // - 10, y - 10).
  Graphics::FromImage(screen)->CopyFromScreen(Point{90, 70}, Point{0, 0}, Size{40, 30});
  for (int y = 0; y < 150; y += 7)
    for (int x = 0; x < 200; x += 5) ASSERT_EQ(window.GetPixel(x, y).Packed(), Pattern(x, y)) << x << "," << y;
  // The block starts 10 pixels left of and above the client area, on the
  // black desktop.
  for (int y = 10; y < 30; ++y)
    for (int x = 10; x < 40; ++x) ASSERT_EQ(screen.GetPixel(x, y).Packed(), Pattern(x - 10, y - 10)) << x << "," << y;
  // Bitmap pixel (5, 20) is desktop (95, 90), five columns left of the window.
  EXPECT_EQ(screen.GetPixel(5, 20).Packed(), 0xFF000000u);
  EXPECT_NE(screen.GetPixel(13, 14).Packed(), 0xFF000000u);
}

// Walks the primary through its states: free, in flight after a blit, free again after the pump,
// in flight once more, then a waiting blit that does not need the pump. A DD_OK from Blt means the
// frame was accepted, not that the window system has taken it.
TEST_F(PresentationTest, PresentationInFlightKeepsThePrimaryBusyUntilTheEventPump) {
  ComPtr<IDirectDrawSurface7> frame = Patterned(200, 150);
  ComPtr<IDirectDrawSurface7> small = Patterned(16, 16);
  ComPtr<IDirectDrawSurface7> scratch = Create(PlainDesc(200, 150));
  RECT dest{100, 80, 300, 230};
  EXPECT_EQ(primary_->GetBltStatus(DDGBS_ISBLTDONE), DD_OK);
  ASSERT_EQ(primary_->Blt(&dest, frame.Get(), nullptr, DDBLT_DONOTWAIT, nullptr), DD_OK);

  EXPECT_EQ(primary_->GetBltStatus(DDGBS_ISBLTDONE), DDERR_WASSTILLDRAWING);
  EXPECT_EQ(primary_->Blt(&dest, frame.Get(), nullptr, DDBLT_DONOTWAIT, nullptr), DDERR_WASSTILLDRAWING);
  // Only the primary surface waits for the window system.
  EXPECT_EQ(scratch->GetBltStatus(DDGBS_ISBLTDONE), DD_OK);
  EXPECT_EQ(scratch->Blt(nullptr, frame.Get(), nullptr, DDBLT_DONOTWAIT, nullptr), DD_OK);

  Application::DoEvents();
  EXPECT_EQ(primary_->GetBltStatus(DDGBS_ISBLTDONE), DD_OK);
  ASSERT_EQ(primary_->Blt(&dest, frame.Get(), nullptr, DDBLT_DONOTWAIT, nullptr), DD_OK);
  EXPECT_EQ(primary_->GetBltStatus(DDGBS_ISBLTDONE), DDERR_WASSTILLDRAWING);
  // Waiting hands the frame in flight over at once and goes on.
  EXPECT_EQ(primary_->Blt(&dest, small.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  // The small source stretched over 200 by 150 puts its pixel (15, 15) in this corner, as 199.5 *
  // 16 / 200 = 15.96 and 149.5 * 16 / 150 = 15.95. The earlier frame would show Pattern(199, 149)
  // here, so this proves the waiting blit landed.
  EXPECT_EQ(ClientOf(target_).At(199, 149), Pattern(15, 15));
}

// The scale comes from the whole destination rectangle, not from the part left after clipping. The
// rectangle is 300 by 240, six times the frame, and starts 40 columns and 30 rows before the
// window, so client pixel (0, 0) shows source column 40.5 / 6 = 6 and row 30.5 / 6 = 5.
TEST_F(PresentationTest, ScaledBlitReachingPastTheWindowIsClippedToIt) {
  ComPtr<IDirectDrawSurface7> frame = Patterned(50, 40);
  RECT dest{60, 50, 360, 290};
  ASSERT_EQ(primary_->Blt(&dest, frame.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  const CapturedImage client = ClientOf(target_);
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 200; ++x) {
      const int sx = NearestSource(100 + x, 60, 300, 0, 50), sy = NearestSource(80 + y, 50, 240, 0, 40);
      ASSERT_EQ(client.At(x, y), Pattern(sx, sy)) << x << "," << y;
    }
  }
  // This and the next check read the first and last pixels of the destination rectangle. Both lie
  // outside the window, so the clipper must leave them at 0.
  EXPECT_EQ(PixelAt(primary_.Get(), 60, 50), 0u);
  EXPECT_EQ(PixelAt(primary_.Get(), 359, 289), 0u);
  for (std::uint32_t pixel : ClientOf(other_).argb) ASSERT_EQ(pixel, kFormBackground);

  // Only a clipper lets the rectangle leave the screen; it is still checked.
  RECT offScreen{-100, -100, 150, 150};
  EXPECT_EQ(primary_->Blt(&offScreen, frame.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  RECT everything{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  ASSERT_EQ(primary_->Blt(&everything, frame.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  const CapturedImage stretched = ClientOf(target_);
  // One operand is widened first because the difference, 4294967295, does not fit in 32 bits. At
  // this scale the window is a speck near the middle: its columns all fall on source column 25 and
  // its rows on row 20, so it shows the single colour Pattern(25, 20).
  constexpr std::int64_t kWhole = std::int64_t{INT32_MAX} - INT32_MIN;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x)
      ASSERT_EQ(stretched.At(x, y), Pattern(NearestSource(100 + x, INT32_MIN, kWhole, 0, 50),
                                            NearestSource(80 + y, INT32_MIN, kWhole, 0, 40)))
          << x << "," << y;
  // Left lies right of right and top below bottom. A clipper excuses a rectangle that leaves the
  // screen, not one without a positive size.
  RECT inverted{300, 200, 100, 80};
  EXPECT_EQ(primary_->Blt(&inverted, frame.Get(), nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
}

// Points the already attached clipper at another window. The child covers client columns 20 to 79
// and rows 10 to 59; the rest of the parent must keep its background although the destination
// spans the whole parent.
TEST_F(PresentationTest, ClipperOnAChildControlLimitsTheBlitToTheChild) {
  Control child(target_, {20, 10, 60, 50});
  ASSERT_EQ(clipper_->SetHWnd(0, child.Handle()), DD_OK);
  ComPtr<IDirectDrawSurface7> frame = Patterned(200, 150);
  RECT dest{100, 80, 300, 230};
  ASSERT_EQ(primary_->Blt(&dest, frame.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  const CapturedImage client = ClientOf(target_);
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 200; ++x) {
      const bool inChild = x >= 20 && x < 80 && y >= 10 && y < 60;
      ASSERT_EQ(client.At(x, y), inChild ? Pattern(x, y) : kFormBackground) << x << "," << y;
    }
  }
  const CapturedImage childPixels = ClientOf(child);
  // The child's capture starts at its own corner, which is frame pixel (20, 10), not (0, 0).
  EXPECT_EQ(childPixels.At(0, 0), Pattern(20, 10));
}

// With no clipper, a null destination means the whole desktop and both windows receive their
// share. A source of 256 by 256 is the largest in which Pattern does not repeat.
TEST_F(PresentationTest, WithoutAClipperTheWholeScreenIsWritten) {
  ASSERT_EQ(primary_->SetClipper(nullptr), DD_OK);
  const int width = VideoSystem::DesktopWidth(), height = VideoSystem::DesktopHeight();
  ComPtr<IDirectDrawSurface7> frame = Patterned(256, 256);
  ASSERT_EQ(primary_->Blt(nullptr, frame.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  for (Form* form : {&target_, &other_}) {
    const Point origin = form->PointToScreen({0, 0});
    const CapturedImage client = ClientOf(*form);
    for (int y = 0; y < client.height; ++y)
      for (int x = 0; x < client.width; ++x)
        ASSERT_EQ(client.At(x, y), Pattern(NearestSource(origin.X + x, 0, width, 0, 256),
                                           NearestSource(origin.Y + y, 0, height, 0, 256)));
  }
  // One column too many. Without a clipper the rectangle has to fit the screen, so the call is
  // refused instead of cut.
  RECT past{0, 0, width + 1, height};
  EXPECT_EQ(primary_->Blt(&past, frame.Get(), nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
}

TEST_F(PresentationTest, WritingThroughALockOrDeviceContextShowsToo) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = 124;
  // A single pixel at desktop (110, 90), which is client (10, 10). A lock on a rectangle returns
  // the address of its first pixel, so the write below needs no pitch arithmetic.
  RECT spot{110, 90, 111, 91};
  ASSERT_EQ(primary_->Lock(&spot, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
  *static_cast<std::uint32_t*>(desc.lpSurface) = 0x00ABCDEFu;
  ASSERT_EQ(primary_->Unlock(&spot), DD_OK);
  // The value was stored with a top byte of 0, but a window shows it opaque, hence 0xFF in front.
  EXPECT_EQ(ClientOf(target_).At(10, 10), 0xFFABCDEFu);

  HDC dc = nullptr;
  ASSERT_EQ(primary_->GetDC(&dc), DD_OK);
  const std::uint32_t painted = 0x00123456u;
  // The device context covers the whole primary, so the offset is in desktop coordinates: row 81,
  // column 101 is client pixel (1, 1).
  std::memcpy(dc->bits + 81 * dc->pitch + 101 * 4, &painted, 4);
  ASSERT_EQ(primary_->ReleaseDC(dc), DD_OK);
  EXPECT_EQ(ClientOf(target_).At(1, 1), 0xFF123456u);
}

// A closed window leaves the clipper with nothing to draw on. The blit still answers DD_OK, but no
// presentation starts, so the primary is free at once without a pump, and even its own pixels stay
// 0.
TEST_F(PresentationTest, AClosedWindowReceivesNothing) {
  ComPtr<IDirectDrawSurface7> frame = Patterned(200, 150);
  target_.Close();
  RECT dest{100, 80, 300, 230};
  EXPECT_EQ(primary_->Blt(&dest, frame.Get(), nullptr, DDBLT_DONOTWAIT, nullptr), DD_OK);
  EXPECT_EQ(primary_->GetBltStatus(DDGBS_ISBLTDONE), DD_OK);
  EXPECT_EQ(PixelAt(primary_.Get(), 100, 80), 0u);
  for (std::uint32_t pixel : ClientOf(other_).argb) ASSERT_EQ(pixel, kFormBackground);
}

TEST_F(PresentationTest, ForcedBusyPrimaryAnswersStillDrawing) {
  ComPtr<IDirectDrawSurface7> frame = Patterned(200, 150);
  ComPtr<IDirectDrawSurface7> plain = Patterned(8, 8);
  // The switch is static, so it outlives this test unless turned off below. The checks in between
  // are EXPECT, which carry on after a failure, so the reset is always reached.
  DisplayHardware::SetPrimaryBusy(true);
  EXPECT_EQ(primary_->GetBltStatus(DDGBS_ISBLTDONE), DDERR_WASSTILLDRAWING);
  EXPECT_EQ(plain->GetBltStatus(DDGBS_ISBLTDONE), DD_OK);
  RECT dest{100, 80, 300, 230};
  EXPECT_EQ(primary_->Blt(&dest, frame.Get(), nullptr, DDBLT_DONOTWAIT, nullptr), DDERR_WASSTILLDRAWING);
  EXPECT_EQ(ClientOf(target_).At(0, 0), kFormBackground);
  Application::DoEvents();
  // Unlike a real presentation in flight, the forced state survives the event pump. A waiting blit
  // gets through all the same.
  EXPECT_EQ(primary_->GetBltStatus(DDGBS_ISBLTDONE), DDERR_WASSTILLDRAWING);
  EXPECT_EQ(primary_->Blt(&dest, frame.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(ClientOf(target_).At(0, 0), Pattern(0, 0));
  DisplayHardware::SetPrimaryBusy(false);
  // The waiting blit left its own presentation in flight, which would keep the primary busy even
  // with the switch off.
  Application::DoEvents();
  EXPECT_EQ(primary_->GetBltStatus(DDGBS_ISBLTDONE), DD_OK);
}

class FullScreenTest : public DisplayFixture {
 protected:
  // The order matters: the exclusive level needs the form's window, setting the mode needs the
  // exclusive level, and the flip chain takes its size and format from the mode. SetUp's normal
  // level is replaced here.
  void Enter(DWORD bpp) {
    form_.Show();
    ASSERT_EQ(ddraw_->SetCooperativeLevel(form_.Handle(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(ddraw_->SetDisplayMode(640, 480, bpp, 0, 0), DD_OK);
    front_ = Create(FlipChainDesc(1));
    // Create reports a failure but returns an empty pointer, so stop before it is used.
    ASSERT_TRUE(front_);
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    ASSERT_EQ(front_->GetAttachedSurface(&caps, back_.put()), DD_OK);
  }

  // Smaller than both the mode and the desktop, so a form that fills the screen later cannot have
  // had that size to begin with.
  Form form_{"full screen", {320, 240}};
  ComPtr<IDirectDrawSurface7> front_;
  ComPtr<IDirectDrawSurface7> back_;
};

TEST_F(FullScreenTest, TheModeFillsTheWholeScreenThroughTheForm) {
  Enter(32);
  ForEachPixel(back_.Get(), [](int x, int y, std::uint32_t& p) { p = Pattern(x, y); });
  ASSERT_EQ(front_->Blt(nullptr, back_.Get(), nullptr, DDBLT_DONOTWAIT, nullptr), DD_OK);
  Application::DoEvents();

  const CapturedImage client = ClientOf(form_);
  // The form grows to the desktop's size rather than to 640 by 480; the mode's picture is scaled
  // to fit it.
  ASSERT_EQ(client.width, VideoSystem::DesktopWidth());
  ASSERT_EQ(client.height, VideoSystem::DesktopHeight());
  EXPECT_EQ(form_.PointToScreen({0, 0}), (Point{0, 0}));
  for (int y = 0; y < client.height; ++y)
    for (int x = 0; x < client.width; ++x)
      ASSERT_EQ(client.At(x, y),
                Pattern(NearestSource(x, 0, client.width, 0, 640), NearestSource(y, 0, client.height, 0, 480)))
          << x << "," << y;

  // A part of the mode updates only its part of the screen.
  ComPtr<IDirectDrawSurface7> patch = Create(PlainDesc(10, 10));
  DDBLTFX fx{};
  fx.dwSize = 100;
  fx.dwFillColor = 0x00FF00FFu;
  ASSERT_EQ(patch->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  // The last 10 by 10 pixels of the mode, in mode coordinates. They scale to the lower right of
  // the desktop, so its last pixel changes while the first keeps the pattern.
  RECT corner{630, 470, 640, 480};
  ASSERT_EQ(front_->Blt(&corner, patch.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  const CapturedImage after = ClientOf(form_);
  EXPECT_EQ(after.At(client.width - 1, client.height - 1), 0xFFFF00FFu);
  EXPECT_EQ(after.At(0, 0), Pattern(0, 0));
}

TEST_F(FullScreenTest, SixteenBitModesShowTheirColoursWidened) {
  Enter(16);
  DDSURFACEDESC2 desc{};
  desc.dwSize = 124;
  ASSERT_EQ(back_->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
  ASSERT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);
  for (DWORD y = 0; y < desc.dwHeight; ++y) {
    // The pitch is in bytes, so the row offset is added before the cast to 16-bit pixels.
    auto* row = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(desc.lpSurface) + y * desc.lPitch);
    // Red takes bits 11 to 15 and repeats after 32 columns, green bits 5 to 10 and repeats after
    // 64 rows, blue is fixed at 9. Pixel (33, 2) is 0x0800 | 0x0040 | 9 = 0x0849.
    for (DWORD x = 0; x < desc.dwWidth; ++x) row[x] = static_cast<std::uint16_t>((x & 31) << 11 | (y & 63) << 5 | 9);
  }
  ASSERT_EQ(back_->Unlock(nullptr), DD_OK);
  ASSERT_EQ(front_->Blt(nullptr, back_.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);

  const CapturedImage client = ClientOf(form_);
  for (int y = 0; y < client.height; y += 7) {
    for (int x = 0; x < client.width; x += 5) {
      const std::uint32_t r = static_cast<std::uint32_t>(NearestSource(x, 0, client.width, 0, 640)) & 31;
      const std::uint32_t g = static_cast<std::uint32_t>(NearestSource(y, 0, client.height, 0, 480)) & 63;
      const std::uint32_t b = 9;
      // Repeating the top bits maps the full range onto the full range: red 31 becomes 248 | 7 =
      // 255, and blue 9 becomes 72 | 2 = 74.
      const std::uint32_t expected = 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
      ASSERT_EQ(client.At(x, y), expected) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace Orvane::Testing
