// Capturing joysticks to windows: one window at a time per joystick, the
// period kept within the device's range, and captures that end with their
// window.
#include <gtest/gtest.h>

#include "orvane/input/platform/Joystick.h"
#include "testing/Instrumentation.h"
#include "system/window/Window.h"
#include "system/input/JoyCaptures.h"
#include "tests/support/VirtualJoystick.h"

using namespace Orvane;
namespace {

using Orvane::System::Window::Window;
using Orvane::System::Input::JoyCaptures;
using Orvane::Testing::VirtualJoystick;

// Checks which window holds each joystick after joySetCapture and joyReleaseCapture calls, reading
// the result back from the process-wide JoyCaptures instance through Owner. The fixture gives each
// test two open windows, and the test bodies plug in virtual joysticks whose numbers start at 0.
// Since the capture table is shared, a test may leave a joystick captured: the capture ends when
// the fixture destroys its windows.
class JoyCapturesTest : public testing::Test {
 protected:
  // The tests name joysticks by fixed numbers, and a physical one could occupy number 0. Skipping
  // in SetUp also keeps the test body from running.
  void SetUp() override {
    if (Orvane::Testing::PhysicalJoysticks() != 0) GTEST_SKIP() << "this machine has joysticks of its own";
  }
  static HWND Owner(UINT id) { return JoyCaptures::Instance().Current(id).window; }

  Window first_{"first", 64, 48};
  Window second_{"second", 64, 48};
};

TEST_F(JoyCapturesTest, OneWindowHoldsAJoystickUntilItReleasesIt) {
  // Plugged in this order, a answers as number 0 and b as number 1.
  VirtualJoystick a, b;
  ASSERT_EQ(joySetCapture(first_.Handle(), 0, 20, FALSE), JOYERR_NOERROR);
  EXPECT_EQ(Owner(0), first_.Handle());
  // Captured already: refused for any window, the holder kept.
  EXPECT_EQ(joySetCapture(second_.Handle(), 0, 20, FALSE), JOYERR_NOCANDO);
  EXPECT_EQ(joySetCapture(first_.Handle(), 0, 20, FALSE), JOYERR_NOCANDO);
  EXPECT_EQ(Owner(0), first_.Handle());
  // The other joystick is free.
  ASSERT_EQ(joySetCapture(second_.Handle(), 1, 20, TRUE), JOYERR_NOERROR);
  EXPECT_EQ(Owner(1), second_.Handle());
  EXPECT_TRUE(JoyCaptures::Instance().Current(1).changedOnly);

  EXPECT_EQ(joyReleaseCapture(0), JOYERR_NOERROR);
  EXPECT_EQ(Owner(0), nullptr);
  EXPECT_EQ(Owner(1), second_.Handle());
  EXPECT_EQ(joyReleaseCapture(0), JOYERR_NOERROR) << "releasing a free joystick is harmless";
  EXPECT_EQ(joySetCapture(second_.Handle(), 0, 20, FALSE), JOYERR_NOERROR);
  EXPECT_EQ(Owner(0), second_.Handle());
}

TEST_F(JoyCapturesTest, PeriodsAreKeptWithinTheDevicesRange) {
  VirtualJoystick stick;
  JOYCAPSW caps{};
  ASSERT_EQ(joyGetDevCapsW(0, &caps, sizeof caps), JOYERR_NOERROR);
  // Pairs of period asked for and period kept. With a range of 10 to 1000, 0 and 1 are raised to
  // 10, 55 stays, and 0xFFFFFFFF is lowered to 1000.
  const std::pair<UINT, UINT> periods[] = {
      {0, caps.wPeriodMin}, {1, caps.wPeriodMin}, {caps.wPeriodMin, caps.wPeriodMin},
      {55, 55},             {caps.wPeriodMax, caps.wPeriodMax}, {0xFFFFFFFF, caps.wPeriodMax}};
  for (auto [asked, kept] : periods) {
    ASSERT_EQ(joySetCapture(first_.Handle(), 0, asked, FALSE), JOYERR_NOERROR) << asked;
    EXPECT_EQ(JoyCaptures::Instance().Current(0).period, kept) << asked;
    // Without this release the next round would get JOYERR_NOCANDO, even from the same window.
    EXPECT_EQ(joyReleaseCapture(0), JOYERR_NOERROR);
  }
}

TEST_F(JoyCapturesTest, RefusedCaptures) {
  // Number 0 is valid but nothing is plugged in yet, so the answer is unplugged and not a
  // parameter error.
  EXPECT_EQ(joySetCapture(first_.Handle(), 0, 10, FALSE), JOYERR_UNPLUGGED);
  VirtualJoystick stick;
  EXPECT_EQ(joySetCapture(nullptr, 0, 10, FALSE), JOYERR_PARMS);
  EXPECT_EQ(joySetCapture(first_.Handle(), 16, 10, FALSE), JOYERR_PARMS);
  EXPECT_EQ(joyReleaseCapture(16), JOYERR_PARMS);
  // A handle that names no window.
  EXPECT_EQ(joySetCapture(reinterpret_cast<HWND>(0x1234), 0, 10, FALSE), JOYERR_PARMS);
  Window gone{"gone", 8, 8};
  // The handle is read while the window is open, because after Close it must be refused like a
  // made-up one.
  HWND stale = gone.Handle();
  gone.Close();
  EXPECT_EQ(joySetCapture(stale, 0, 10, FALSE), JOYERR_PARMS);
  for (UINT id : {0u, 1u}) EXPECT_EQ(Owner(id), nullptr);
}

TEST_F(JoyCapturesTest, ACaptureEndsWithItsWindow) {
  VirtualJoystick stick;
  {
    Window brief{"brief", 8, 8};
    ASSERT_EQ(joySetCapture(brief.Handle(), 0, 10, FALSE), JOYERR_NOERROR);
  }
  // No joyReleaseCapture was called: leaving the scope destroyed the window, and that alone must
  // free the joystick for first_ below.
  EXPECT_EQ(Owner(0), nullptr);
  EXPECT_EQ(joySetCapture(first_.Handle(), 0, 10, FALSE), JOYERR_NOERROR);
}

TEST_F(JoyCapturesTest, TheInstrumentationResetFreesEveryJoystick) {
  VirtualJoystick stick;
  ASSERT_EQ(joySetCapture(first_.Handle(), 0, 10, FALSE), JOYERR_NOERROR);
  // first_ is still open here, so the freed joystick can come only from the reset.
  Orvane::System::Com::Instrumentation::Reset();
  EXPECT_EQ(Owner(0), nullptr);
}

}  // namespace
