// A game's own test against the installed package: with the instrumentation
// on, a planned platform failure surfaces as the library's exception, and
// every platform object the library made is released afterwards. It also
// calls the platform directly, as a test may.
#include <cstdio>
#include <memory>
#include <string>

#include <host/Bitmap.h>
#include <orvane/graphics/GraphicDevice.h>
#include <orvane/graphics/RenderTarget.h>
#include <orvane/graphics/Texture.h>
#include <orvane/input/platform/Joystick.h>
#include <base/lifetime/Exceptions.h>
#include <testing/Instrumentation.h>

namespace Testing = Orvane::System::Com;

int main() {
  Testing::Instrumentation::Enable(true);
  int failures = 0;
  auto expect = [&](bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++failures;
  };
  {
    std::shared_ptr<Orvane::GraphicDevice::RenderTargetArray> frames;
    Orvane::GraphicDevice device(64, 48, 1, frames);
    Orvane::Bitmap picture(4, 4);
    Testing::FaultPlan::Fail("IDirectDraw7::CreateSurface", 1, static_cast<std::int32_t>(0x8876017Cu));
    std::string message;
    try {
      device.CreateTexture(picture, Orvane::Color::Empty);
    } catch (const Orvane::StatusException& e) {
      message = e.what();
    }
    expect(message == "DDERR_OUTOFVIDEOMEMORY (0x8876017C) from IDirectDraw7::CreateSurface",
           ("the planned failure raised: " + message).c_str());
    device.Dispose();
  }
  expect(Testing::Ledger::LiveCount() == 0, "no platform object left");
  expect(Testing::Ledger::Problems().empty(), "no extra release");
  expect(Orvane::joyGetNumDevs() == 16, "the joystick functions answer");
  return failures == 0 ? 0 : 1;
}
