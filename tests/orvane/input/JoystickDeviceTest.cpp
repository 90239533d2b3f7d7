// JoystickDevice on the real joystick functions, with SDL's virtual
// joysticks: listing, capture to a form, polling, release.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/Form.h"
#include "orvane/input/JoystickDevice.h"
#include "base/lifetime/Exceptions.h"
#include "testing/Instrumentation.h"
#include "system/input/JoyCaptures.h"
#include "tests/support/VirtualJoystick.h"

using namespace Orvane;
namespace {

using Orvane::Form;
using Orvane::JoyCaps;
using Orvane::JoystickDevice;
using Orvane::System::Com::FaultPlan;
using Orvane::System::Com::Trace;
using Orvane::System::Input::JoyCaptures;
using Orvane::Testing::VirtualJoystick;
using Orvane::Testing::VirtualJoystickDesc;

// The tests look at a device from two sides: Holder tells which window has a joystick's capture,
// and Calls tells which platform calls led there. form_ is the usual capture target and outlives
// devices made inside a test body.
class JoystickDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    // The tests expect virtual joysticks to be numbered from 0, which a real one would upset.
    // Skipping in SetUp keeps the test body from running.
    if (Orvane::Testing::PhysicalJoysticks() != 0) GTEST_SKIP() << "this machine has joysticks of its own";
  }
  // Reads the capture table directly, without a traced call. A null window means that nobody holds
  // the joystick.
  static HWND Holder(int id) { return JoyCaptures::Instance().Current(static_cast<UINT>(id)).window; }
  // Gives the argument texts of the calls to one function, oldest first. The trace keeps growing,
  // so a test that wants the calls of a single step clears it beforehand.
  static std::vector<std::string> Calls(const char* function) {
    std::vector<std::string> out;
    for (const auto& c : Trace::Calls())
      if (c.method == function) out.push_back(c.arguments);
    return out;
  }
  // The window handle as a decimal number, the form in which the trace writes it after "hwnd=".
  static std::string Handle(const Form& f) { return std::to_string(reinterpret_cast<UINT_PTR>(f.Handle())); }

  Form form_{"joystick"};
};

TEST_F(JoystickDeviceTest, ListsJoysticksZeroAndOneOfThosePresent) {
  EXPECT_TRUE(JoystickDevice::GetDevCaps().empty());
  std::vector<std::unique_ptr<VirtualJoystick>> sticks;
  const char* names[] = {"Zero", "One", "Two"};
  // The third joystick is plugged in but not listed: the list stops at two.
  const std::size_t listed[] = {1, 2, 2};
  for (int n = 0; n < 3; ++n) {
    // Kept in the vector so that earlier joysticks stay plugged in and hold their numbers while
    // the next is added.
    sticks.push_back(std::make_unique<VirtualJoystick>(VirtualJoystickDesc{.name = names[n]}));
    auto caps = JoystickDevice::GetDevCaps();
    ASSERT_EQ(caps.size(), listed[n]);
    for (std::size_t i = 0; i < caps.size(); ++i) {
      EXPECT_EQ(caps[i].JoyID(), int(i));
      EXPECT_EQ(caps[i].Pname(), names[i]);
      EXPECT_EQ(caps[i].Xmax(), 65535);
      EXPECT_EQ(caps[i].NumButtons(), 4);
    }
  }
}

TEST_F(JoystickDeviceTest, NumberOneIsAskedForOnlyWhenNumberZeroAnswers) {
  VirtualJoystick a, b;
  // Number 0 not answering ends the list, even with number 1 there.
  FaultPlan::Fail("joyGetDevCapsW", 1, JOYERR_UNPLUGGED);
  EXPECT_TRUE(JoystickDevice::GetDevCaps().empty());
  // One call and no more: the list ended on the failure of number 0 without asking for number 1.
  EXPECT_EQ(Calls("joyGetDevCapsW"), (std::vector<std::string>{"id=0 size=728"}));

  Trace::Clear();
  // The 2 counts from this point on, so number 0 answers and number 1 fails. A failure there
  // shortens the list instead of raising.
  FaultPlan::Fail("joyGetDevCapsW", 2, JOYERR_PARMS);
  auto caps = JoystickDevice::GetDevCaps();
  ASSERT_EQ(caps.size(), 1u);
  EXPECT_EQ(caps[0].JoyID(), 0);
  EXPECT_EQ(Calls("joyGetDevCapsW"), (std::vector<std::string>{"id=0 size=728", "id=1 size=728"}));
}

TEST_F(JoystickDeviceTest, CapturesToTheFormAtTheShortestPeriod) {
  VirtualJoystick a, b;
  auto caps = JoystickDevice::GetDevCaps();
  ASSERT_EQ(caps.size(), 2u);
  for (const JoyCaps& c : caps) {
    // Cleared on each pass, so the counts of captures and releases below concern this joystick
    // alone.
    Trace::Clear();
    auto device = std::make_shared<JoystickDevice>(&form_, c);
    EXPECT_EQ(Calls("joySetCapture"),
              (std::vector<std::string>{"hwnd=" + Handle(form_) + " id=" + std::to_string(c.JoyID()) +
                                        " period=" + std::to_string(c.PeriodMin()) + " changed=0"}));
    EXPECT_EQ(Holder(c.JoyID()), form_.Handle());
    device->Dispose();
    EXPECT_EQ(Holder(c.JoyID()), nullptr) << "joystick " << c.JoyID();
    EXPECT_EQ(Calls("joyReleaseCapture"), (std::vector<std::string>{"id=" + std::to_string(c.JoyID())}));
    // The device must remember that it has released; a second call could end a capture granted to
    // another device in the meantime.
    device->Dispose();
    EXPECT_EQ(Calls("joyReleaseCapture").size(), 1u) << "released once";
  }
}

TEST_F(JoystickDeviceTest, ADroppedDeviceReleasesItsCapture) {
  VirtualJoystick stick;
  auto caps = JoystickDevice::GetDevCaps();
  ASSERT_EQ(caps.size(), 1u);
  { JoystickDevice device(&form_, caps[0]); EXPECT_EQ(Holder(0), form_.Handle()); }
  // The destructor alone gave the capture back, without a call to Dispose.
  EXPECT_EQ(Holder(0), nullptr);
}

TEST_F(JoystickDeviceTest, ASecondDeviceForTheSameJoystickLeavesTheFirstOnesCapture) {
  VirtualJoystick stick;
  auto caps = JoystickDevice::GetDevCaps();
  ASSERT_EQ(caps.size(), 1u);
  Form other{"other"};
  auto first = std::make_shared<JoystickDevice>(&form_, caps[0]);
  auto second = std::make_shared<JoystickDevice>(&other, caps[0]);  // refused, not an error
  // This one uses the same form as the first, so a device can't tell from the window alone whether
  // the capture is its own. It has to remember whether its request was granted.
  auto third = std::make_shared<JoystickDevice>(&form_, caps[0]);
  EXPECT_FALSE(second->IsDisposed());
  EXPECT_EQ(Holder(0), form_.Handle());
  // Neither refused device has something to release. If either called joyReleaseCapture, the first
  // device would lose its joystick.
  second->Dispose();
  third.reset();
  EXPECT_EQ(Holder(0), form_.Handle());
  EXPECT_TRUE(Calls("joyReleaseCapture").empty());
  first->Dispose();
  EXPECT_EQ(Holder(0), nullptr);
}

// The first device's form goes (and its capture with it), another device is
// granted the joystick: ending the first, by Dispose or by dropping it, must
// leave the second one's capture alone.
TEST_F(JoystickDeviceTest, ADeviceWhoseCaptureEndedWithItsFormLeavesTheNextCaptureAlone) {
  VirtualJoystick stick;
  auto caps = JoystickDevice::GetDevCaps();
  ASSERT_EQ(caps.size(), 1u);
  for (bool dispose : {true, false}) {
    SCOPED_TRACE(dispose ? "disposed" : "dropped");
    auto brief = std::make_unique<Form>("brief");
    // Made anew on each pass, with the capture free again after the Dispose that ends the pass
    // before.
    auto first = std::make_shared<JoystickDevice>(brief.get(), caps[0]);
    EXPECT_EQ(Holder(0), brief->Handle());
    // Destroying the form ends the capture while the first device still exists and still remembers
    // being granted it.
    brief.reset();
    EXPECT_EQ(Holder(0), nullptr);
    auto second = std::make_shared<JoystickDevice>(&form_, caps[0]);
    EXPECT_EQ(Holder(0), form_.Handle());

    // Cleared after both captures, so a release found below can come only from ending the first
    // device.
    Trace::Clear();
    if (dispose)
      first->Dispose();
    else
      first.reset();
    EXPECT_EQ(Holder(0), form_.Handle());
    EXPECT_TRUE(Calls("joyReleaseCapture").empty());
    // Frees the joystick for the next pass, and shows that the second device's own release still
    // works.
    second->Dispose();
    EXPECT_EQ(Holder(0), nullptr);
  }
}

// Two players: unplugging player one's joystick leaves player two's device
// reading player two's joystick; player one's reads as unplugged until a
// joystick is plugged in again.
TEST_F(JoystickDeviceTest, UnpluggingJoystickZeroLeavesJoystickOneWhereItIs) {
  // Held by pointer so that it can be unplugged midway, while the second joystick stays in place
  // until the test ends.
  auto one = std::make_unique<VirtualJoystick>(VirtualJoystickDesc{.name = "One"});
  VirtualJoystick two({.name = "Two"});
  auto caps = JoystickDevice::GetDevCaps();
  ASSERT_EQ(caps.size(), 2u);
  Form other{"player two"};
  JoystickDevice playerOne(&form_, caps[0]);
  JoystickDevice playerTwo(&other, caps[1]);
  // Button n is bit n of the mask, so button 3 reads as 8 and button 0 as 1. The differing values
  // show whose joystick a device is reading.
  two.SetButton(3, true);
  two.SetAxis(0, 32767);
  ASSERT_EQ(playerTwo.GetPos().Buttons(), 8);
  one->SetButton(0, true);
  ASSERT_EQ(playerOne.GetPos().Buttons(), 1);

  // Unplugging leaves a gap at number 0. If the numbers moved up, player one's device would start
  // to read 8.
  one.reset();
  EXPECT_EQ(playerTwo.GetPos().Buttons(), 8);
  EXPECT_EQ(playerTwo.GetPos().Xpos(), 65535);
  EXPECT_EQ(playerOne.GetPos().Buttons(), 0) << "player one must not read player two's joystick";
  EXPECT_EQ(playerOne.GetPos().Xpos(), 0);
  // Number 0 does not answer, so the list ends there.
  EXPECT_TRUE(JoystickDevice::GetDevCaps().empty());

  VirtualJoystick replacement({.name = "Replacement"});
  replacement.SetButton(1, true);
  // The replacement takes the free number 0, and the existing device reads it without being made
  // again; button 1 gives 2.
  EXPECT_EQ(playerOne.GetPos().Buttons(), 2);
  EXPECT_EQ(playerTwo.GetPos().Buttons(), 8);
  auto again = JoystickDevice::GetDevCaps();
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].Pname(), "Replacement");
  EXPECT_EQ(again[1].Pname(), "Two");
}

TEST_F(JoystickDeviceTest, ANullTargetRaisesAndCapturesNothing) {
  VirtualJoystick stick;
  auto caps = JoystickDevice::GetDevCaps();
  ASSERT_EQ(caps.size(), 1u);
  // Caught by hand instead of with EXPECT_THROW, because the parameter's name is checked too.
  try {
    JoystickDevice device(nullptr, caps[0]);
    FAIL() << "no exception";
  } catch (const Orvane::ArgumentNullException& e) {
    EXPECT_EQ(e.ParamName(), "target");
  }
  EXPECT_TRUE(Calls("joySetCapture").empty());
  // No release either: the target is refused before the capture is asked for, so there is nothing
  // to undo.
  EXPECT_TRUE(Calls("joyReleaseCapture").empty());
  EXPECT_EQ(Holder(0), nullptr);
}

TEST_F(JoystickDeviceTest, PositionsAsTheJoystickReportsThem) {
  VirtualJoystick stick({.axes = 6, .buttons = 8, .hats = 1});
  auto caps = JoystickDevice::GetDevCaps();
  ASSERT_EQ(caps.size(), 1u);
  EXPECT_TRUE(caps[0].HasZ() && caps[0].HasR() && caps[0].HasU() && caps[0].HasV() && caps[0].HasPOV());
  JoystickDevice device(&form_, caps[0]);

  // SDL's signed range is moved up by 32768 to start at zero: -32768 becomes 0, -16384 becomes
  // 16384, -1 becomes 32767 and 32767 becomes 65535. The six values differ, so axes in the wrong
  // order would show.
  const Sint16 axes[6] = {-32768, 32767, 0, -16384, 16384, -1};
  for (int a = 0; a < 6; ++a) stick.SetAxis(a, axes[a]);
  stick.SetButton(1, true);
  stick.SetButton(7, true);
  stick.SetHat(0, SDL_HAT_LEFT);
  Orvane::JoyInfo info = device.GetPos();
  const std::int32_t got[6] = {info.Xpos(), info.Ypos(), info.Zpos(), info.Rpos(), info.Upos(), info.Vpos()};
  for (int a = 0; a < 6; ++a) EXPECT_EQ(got[a], axes[a] + 32768) << a;
  // Buttons 1 and 7 are bits 0x02 and 0x80.
  EXPECT_EQ(info.Buttons(), 0x82);
  EXPECT_EQ(info.ButtonNumber(), 2);
  // Hundredths of a degree clockwise from forward: left is 270 degrees.
  EXPECT_EQ(info.POV(), 27000);

  // Still polled after disposal, with one call each time.
  device.Dispose();
  // Changed after the disposal, so the new values can't come from a position the device had kept.
  stick.SetHat(0, SDL_HAT_CENTERED);
  stick.SetAxis(0, 0);
  Trace::Clear();
  info = device.GetPos();
  EXPECT_EQ(info.POV(), 0xFFFF);
  EXPECT_EQ(info.Xpos(), 32768);
  // Counts calls of every kind, so polling a disposed device must not try to capture the joystick
  // again.
  EXPECT_EQ(Trace::Calls().size(), 1u);
}

TEST_F(JoystickDeviceTest, AnUnpluggedJoystickReadsAsZeros) {
  auto stick = std::make_unique<VirtualJoystick>(VirtualJoystickDesc{.axes = 2, .buttons = 2, .hats = 1});
  auto caps = JoystickDevice::GetDevCaps();
  ASSERT_EQ(caps.size(), 1u);
  JoystickDevice device(&form_, caps[0]);
  stick->SetButton(0, true);
  // Shows that the button was read as held, so the zeros below come from the unplugging.
  EXPECT_EQ(device.GetPos().Buttons(), 1);
  stick.reset();
  Orvane::JoyInfo info = device.GetPos();
  EXPECT_EQ(info.Xpos(), 0);
  EXPECT_EQ(info.Buttons(), 0);
  // Zero is not the centred position, which reads as 0xFFFF. It is the value for a hat pushed
  // forward, so code that polls an unplugged joystick sees a direction here.
  EXPECT_EQ(info.POV(), 0);
  EXPECT_TRUE(JoystickDevice::GetDevCaps().empty());
}

}  // namespace
