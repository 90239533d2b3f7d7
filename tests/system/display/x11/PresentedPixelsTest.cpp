// Presentation on a real X display: the program runs under its own Xvfb,
// and the pixels are read back from the X server itself (xwd), not from our
// memory.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "host/Application.h"
#include "host/Form.h"
#include "system/window/VideoSystem.h"
#include "tests/support/Xvfb.h"
#include "tests/system/display/DisplayFixture.h"

namespace Orvane::Testing {
namespace {

// Brings the X server up before anything starts SDL video.
class XServer : public testing::Environment {
  void SetUp() override { Xvfb::ForProcess(); }
};
const testing::Environment* const kXServer = testing::AddGlobalTestEnvironment(new XServer);

// Pumps events and reads the screen until `matches` holds or two seconds
// have passed; gives the last screen read.
XScreenImage ScreenWhen(const std::function<bool(const XScreenImage&)>& matches) {
  XScreenImage screen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  do {
    Application::DoEvents();
    screen = Xvfb::ForProcess().ReadScreen();
    if (matches(screen)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return screen;
}

using PresentedPixelsTest = DisplayFixture;

TEST_F(PresentedPixelsTest, AWindowedBlitShowsInTheWindowOnTheXServer) {
  ASSERT_EQ(System::Window::VideoSystem::DriverName(), "x11");
  Form form("presented", {160, 120});
  form.SetLocation({64, 48});
  form.Show();
  Application::DoEvents();
  const Point origin = form.PointToScreen({0, 0});

  ComPtr<IDirectDrawSurface7> primary = Create(PrimaryDesc());
  ComPtr<IDirectDrawClipper> clipper;
  ASSERT_EQ(ddraw_->CreateClipper(0, clipper.put(), nullptr), DD_OK);
  ASSERT_EQ(clipper->SetHWnd(0, form.Handle()), DD_OK);
  ASSERT_EQ(primary->SetClipper(clipper.Get()), DD_OK);
  ComPtr<IDirectDrawSurface7> frame = Patterned(160, 120);
  RECT dest{origin.X, origin.Y, origin.X + 160, origin.Y + 120};
  ASSERT_EQ(primary->Blt(&dest, frame.Get(), nullptr, DDBLT_DONOTWAIT, nullptr), DD_OK);

  auto shown = [&](const XScreenImage& s) {
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x)
        if (s.At(origin.X + x, origin.Y + y) != (Pattern(x, y) & 0xFFFFFFu)) return false;
    return true;
  };
  const XScreenImage screen = ScreenWhen(shown);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      ASSERT_EQ(screen.At(origin.X + x, origin.Y + y), Pattern(x, y) & 0xFFFFFFu) << x << "," << y;
  // Next to the window the screen is the X server's own background.
  EXPECT_NE(screen.At(origin.X - 1, origin.Y + 10), Pattern(0, 10) & 0xFFFFFFu);
}

TEST_F(PresentedPixelsTest, FullScreenModesCoverTheXScreen) {
  Form form("full screen", {160, 120});
  form.Show();
  ASSERT_EQ(ddraw_->SetCooperativeLevel(form.Handle(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  ASSERT_EQ(ddraw_->SetDisplayMode(640, 480, 32, 0, 0), DD_OK);
  ComPtr<IDirectDrawSurface7> front = Create(FlipChainDesc(1));
  DDSCAPS2 caps{};
  caps.dwCaps = DDSCAPS_BACKBUFFER;
  ComPtr<IDirectDrawSurface7> back;
  ASSERT_EQ(front->GetAttachedSurface(&caps, back.put()), DD_OK);
  ForEachPixel(back.Get(), [](int x, int y, std::uint32_t& p) { p = Pattern(x, y); });
  ASSERT_EQ(front->Blt(nullptr, back.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);

  auto expected = [](const XScreenImage& s, int x, int y) {
    return Pattern(NearestSource(x, 0, s.width, 0, 640), NearestSource(y, 0, s.height, 0, 480)) & 0xFFFFFFu;
  };
  const XScreenImage screen = ScreenWhen([&](const XScreenImage& s) {
    return s.At(0, 0) == expected(s, 0, 0) && s.At(s.width - 1, s.height - 1) == expected(s, s.width - 1, s.height - 1);
  });
  ASSERT_EQ(screen.width, 1024);
  for (int y = 0; y < screen.height; y += 3)
    for (int x = 0; x < screen.width; x += 3) ASSERT_EQ(screen.At(x, y), expected(screen, x, y)) << x << "," << y;
}

}  // namespace
}  // namespace Orvane::Testing
