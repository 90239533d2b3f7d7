// The joystick functions on SDL's virtual joysticks: numbering, capabilities
// in winmm's conventions, positions, argument errors and unplugging.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "orvane/input/platform/Joystick.h"
#include "testing/Instrumentation.h"
#include "system/input/JoyDevices.h"
#include "tests/support/VirtualJoystick.h"

using namespace Orvane;
namespace {

using Orvane::System::Input::JoyDevices;
using Orvane::Testing::VirtualJoystick;
using Orvane::Testing::VirtualJoystickDesc;

// Plugs in and removes virtual joysticks by creating and destroying VirtualJoystick objects, then
// compares what the winmm-style calls report with the state set on them. Caps and Pos wrap the two
// query calls for the ordinary case, while tests of sizes, null pointers or untouched members call
// the functions directly. The numbering is shared by the whole process and follows plugging and
// unplugging, so the order in which a test creates and destroys its joysticks decides which number
// each one answers to. Text conversion is tested on its own, without a device.
class JoyDevicesTest : public testing::Test {
 protected:
  // The first numbering check expects number 0 to be unplugged before a test creates anything,
  // which a physical joystick would spoil.
  void SetUp() override {
    if (Orvane::Testing::PhysicalJoysticks() != 0) GTEST_SKIP() << "this machine has joysticks of its own";
  }

  static MMRESULT Caps(UINT id, JOYCAPSW& caps) { return joyGetDevCapsW(id, &caps, sizeof caps); }
  // The structure is cleared on each call, so a value left from an earlier query cannot satisfy a
  // check. It also means that presets in info are lost.
  static MMRESULT Pos(UINT id, JOYINFOEX& info, DWORD flags = JOY_RETURNALL) {
    info = {};
    info.dwSize = sizeof info;
    info.dwFlags = flags;
    return joyGetPosEx(id, &info);
  }
  // Reads up to the first zero unit, so the field must be terminated.
  static std::u16string Text(const WCHAR* field) { return std::u16string(field); }
};

TEST_F(JoyDevicesTest, NumbersFollowSdlsListAndAnswerUnpluggedBeyondIt) {
  JOYCAPSW caps{};
  JOYINFOEX info{};
  // This is the count of numbers that can be asked for, not of joysticks attached: it is 16 with
  // none plugged in.
  EXPECT_EQ(joyGetNumDevs(), 16u);
  EXPECT_EQ(Caps(0, caps), JOYERR_UNPLUGGED);
  EXPECT_EQ(Pos(0, info), JOYERR_UNPLUGGED);

  std::vector<std::string> names = {"First", "Second", "Third"};
  std::vector<std::unique_ptr<VirtualJoystick>> sticks;
  for (std::size_t n = 0; n < names.size(); ++n) {
    sticks.push_back(std::make_unique<VirtualJoystick>(VirtualJoystickDesc{.name = names[n]}));
    // Every earlier number is asked again after each arrival, so a joystick that moved when
    // another was added would show.
    for (UINT id = 0; id <= n; ++id) {
      ASSERT_EQ(Caps(id, caps), JOYERR_NOERROR) << id;
      // Widening the name byte by byte is right only because these names are plain ASCII.
      EXPECT_EQ(Text(caps.szPname), std::u16string(names[id].begin(), names[id].end()));
      EXPECT_EQ(Pos(id, info), JOYERR_NOERROR);
    }
    EXPECT_EQ(Caps(static_cast<UINT>(n + 1), caps), JOYERR_UNPLUGGED);
    EXPECT_EQ(Pos(static_cast<UINT>(n + 1), info), JOYERR_UNPLUGGED);
  }
  sticks.clear();
  EXPECT_EQ(Caps(0, caps), JOYERR_UNPLUGGED);
  EXPECT_EQ(Pos(0, info), JOYERR_UNPLUGGED);
}

// The name each number answers with, "" for an unplugged one.
std::vector<std::u16string> NumberedNames(UINT count) {
  std::vector<std::u16string> out;
  for (UINT id = 0; id < count; ++id) {
    JOYCAPSW caps{};
    JOYINFOEX info{};
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNALL;
    const MMRESULT capsStatus = joyGetDevCapsW(id, &caps, sizeof caps);
    // Position and capabilities agree on what is plugged in.
    EXPECT_EQ(joyGetPosEx(id, &info), capsStatus) << id;
    out.push_back(capsStatus == JOYERR_NOERROR ? std::u16string(caps.szPname) : u"");
  }
  return out;
}

TEST_F(JoyDevicesTest, AJoystickKeepsItsNumberWhileAttachedAndNewOnesTakeTheLowestFree) {
  using Names = std::vector<std::u16string>;
  // Held by pointer so that each joystick can be unplugged at a chosen moment with reset().
  auto a = std::make_unique<VirtualJoystick>(VirtualJoystickDesc{.name = "A"});
  auto b = std::make_unique<VirtualJoystick>(VirtualJoystickDesc{.name = "B"});
  auto c = std::make_unique<VirtualJoystick>(VirtualJoystickDesc{.name = "C"});
  EXPECT_EQ(NumberedNames(4), (Names{u"A", u"B", u"C", u""}));

  // Player one's joystick goes: the others stay where they are.
  a.reset();
  EXPECT_EQ(NumberedNames(4), (Names{u"", u"B", u"C", u""}));
  // Button 2 is bit 2, so dwButtons reads 1 << 2 = 4. This shows that positions, and not just
  // names, still come from B after A has gone.
  b->SetButton(2, true);
  JOYINFOEX info{};
  ASSERT_EQ(Pos(1, info), JOYERR_NOERROR);
  EXPECT_EQ(info.dwButtons, 4u) << "number 1 still reads B";

  // A new one fills the gap; the next one goes after the last.
  auto d = std::make_unique<VirtualJoystick>(VirtualJoystickDesc{.name = "D"});
  EXPECT_EQ(NumberedNames(4), (Names{u"D", u"B", u"C", u""}));
  auto e = std::make_unique<VirtualJoystick>(VirtualJoystickDesc{.name = "E"});
  EXPECT_EQ(NumberedNames(4), (Names{u"D", u"B", u"C", u"E"}));

  // Several gone and come between two calls: the freed numbers are taken
  // lowest first, in the order the joysticks were plugged in.
  b.reset();
  // No joystick function is called until F and G exist, so the numbering meets all four changes at
  // once. B freed number 1 before D freed number 0, yet F gets 0 and G gets 1: the order of
  // release does not matter.
  d.reset();
  auto f = std::make_unique<VirtualJoystick>(VirtualJoystickDesc{.name = "F"});
  auto g = std::make_unique<VirtualJoystick>(VirtualJoystickDesc{.name = "G"});
  EXPECT_EQ(NumberedNames(5), (Names{u"F", u"G", u"C", u"E", u""}));

  // Unplugged and plugged in again: a new joystick to the numbering.
  c.reset();
  EXPECT_EQ(NumberedNames(4), (Names{u"F", u"G", u"", u"E"}));
  // C returns to number 2 because that is the lowest free one, not because its old number was kept
  // for it.
  c = std::make_unique<VirtualJoystick>(VirtualJoystickDesc{.name = "C"});
  EXPECT_EQ(NumberedNames(4), (Names{u"F", u"G", u"C", u"E"}));
}

TEST_F(JoyDevicesTest, JoysticksBeyondTheLastNumberWaitForOneToComeFree) {
  std::vector<std::unique_ptr<VirtualJoystick>> sticks;
  // The <= makes one joystick more than there are numbers: S0 to S15 take 0 to 15, and S16 is
  // attached without a number.
  for (UINT n = 0; n <= JoyDevices::kCount; ++n)
    sticks.push_back(std::make_unique<VirtualJoystick>(VirtualJoystickDesc{.name = "S" + std::to_string(n)}));
  std::vector<std::u16string> names = NumberedNames(JoyDevices::kCount);
  EXPECT_EQ(names.front(), u"S0");
  EXPECT_EQ(names.back(), u"S15");
  // Unplugging S3 frees number 3, which the waiting S16 takes by the next query.
  sticks[3].reset();
  EXPECT_EQ(NumberedNames(JoyDevices::kCount)[3], u"S16");
}

TEST_F(JoyDevicesTest, ArgumentErrors) {
  VirtualJoystick stick;
  JOYCAPSW caps{};
  JOYINFOEX info{};
  info.dwSize = sizeof info;
  info.dwFlags = JOY_RETURNALL;
  // 16 is the first number past the end. A bad number gives JOYERR_PARMS, while a null or short
  // capabilities buffer gives MMSYSERR_INVALPARAM.
  EXPECT_EQ(joyGetDevCapsW(16, &caps, sizeof caps), JOYERR_PARMS);
  EXPECT_EQ(joyGetDevCapsW(UINT_PTR(-1), &caps, sizeof caps), JOYERR_PARMS);
  EXPECT_EQ(joyGetDevCapsW(0, nullptr, sizeof caps), MMSYSERR_INVALPARAM);
  EXPECT_EQ(joyGetDevCapsW(0, &caps, sizeof caps - 1), MMSYSERR_INVALPARAM);
  EXPECT_EQ(joyGetPosEx(16, &info), JOYERR_PARMS);
  EXPECT_EQ(joyGetPosEx(0, nullptr), MMSYSERR_INVALPARAM);
  // One DWORD short of the 52-byte JOYINFOEX. Unlike a wrong capabilities size, this is reported
  // as JOYERR_PARMS.
  info.dwSize = 48;
  EXPECT_EQ(joyGetPosEx(0, &info), JOYERR_PARMS);
}

// One kind of device and the exact wCaps mask it must give; a flag too many fails as well as one
// missing.
struct CapsCase {
  int axes;
  int hats;
  UINT caps;
};

// Deriving from JoyDevicesTest keeps its skip on machines with joysticks and its Caps helper.
class JoyCapsFlagsTest : public JoyDevicesTest, public testing::WithParamInterface<CapsCase> {};

TEST_P(JoyCapsFlagsTest, AxesAndHatGiveTheFlagsAndRanges) {
  const CapsCase& c = GetParam();
  VirtualJoystick stick({.name = "Flags", .axes = c.axes, .buttons = 40, .hats = c.hats});
  JOYCAPSW caps{};
  ASSERT_EQ(Caps(0, caps), JOYERR_NOERROR);
  EXPECT_EQ(caps.wCaps, c.caps);
  // Six axes are the most that can be reported, so the device with 8 gives 6, and the one with 1
  // gives 1.
  int reported = std::min(c.axes, 6);
  EXPECT_EQ(caps.wNumAxes, UINT(reported));
  EXPECT_EQ(caps.wMaxAxes, 6u);
  // Buttons beyond the 32 bits of dwButtons are not reported.
  EXPECT_EQ(caps.wNumButtons, 32u);
  EXPECT_EQ(caps.wMaxButtons, 32u);
  const UINT ranges[6][2] = {{caps.wXmin, caps.wXmax}, {caps.wYmin, caps.wYmax}, {caps.wZmin, caps.wZmax},
                             {caps.wRmin, caps.wRmax}, {caps.wUmin, caps.wUmax}, {caps.wVmin, caps.wVmax}};
  for (int a = 0; a < 6; ++a) {
    // X and Y have a full range even when the device lacks them. With one axis, max(1, 2) = 2, so
    // entries 0 and 1 end at 65535 and Z onwards at 0, although wNumAxes is 1.
    bool present = a < std::max(reported, 2);
    EXPECT_EQ(ranges[a][0], 0u) << a;
    EXPECT_EQ(ranges[a][1], present ? 65535u : 0u) << a;
  }
  EXPECT_EQ(caps.wPeriodMin, 10u);
  EXPECT_EQ(caps.wPeriodMax, 1000u);
}

// The first two axes have no flag, and each further one adds its own up to the sixth. A second hat
// changes nothing: the last row expects the same flags as a single hat.
INSTANTIATE_TEST_SUITE_P(
    Table, JoyCapsFlagsTest,
    testing::Values(CapsCase{2, 0, 0}, CapsCase{3, 0, JOYCAPS_HASZ},
                    CapsCase{4, 0, JOYCAPS_HASZ | JOYCAPS_HASR},
                    CapsCase{5, 0, JOYCAPS_HASZ | JOYCAPS_HASR | JOYCAPS_HASU},
                    CapsCase{8, 0, JOYCAPS_HASZ | JOYCAPS_HASR | JOYCAPS_HASU | JOYCAPS_HASV},
                    CapsCase{2, 1, JOYCAPS_HASPOV | JOYCAPS_POVCTS},
                    CapsCase{1, 2, JOYCAPS_HASPOV | JOYCAPS_POVCTS}));

TEST_F(JoyDevicesTest, ProductIdsAndTexts) {
  // The name holds a two-byte and a four-byte UTF-8 character, which must become one UTF-16 unit
  // and a surrogate pair.
  VirtualJoystick stick({.name = "Pad \xC3\xA9\xF0\x9F\x8E\xAE", .vendor = 0x045E, .product = 0x028E});
  JOYCAPSW caps;
  // Filled with non-zero bytes instead of cleared, so that any unit the call leaves unwritten
  // shows up in the checks for zeros below.
  std::memset(&caps, 0xAB, sizeof caps);
  ASSERT_EQ(Caps(0, caps), JOYERR_NOERROR);
  EXPECT_EQ(caps.wMid, 0x045E);
  EXPECT_EQ(caps.wPid, 0x028E);
  EXPECT_EQ(Text(caps.szPname), u"Pad \u00E9\U0001F3AE");
  EXPECT_EQ(Text(caps.szRegKey), u"SDL");
  // The fields are zero to their ends.
  for (std::size_t i = Text(caps.szPname).size(); i < MAXPNAMELEN; ++i) EXPECT_EQ(caps.szPname[i], 0) << i;
  EXPECT_EQ(caps.szOEMVxD[MAX_JOYSTICKOEMVXDNAME - 1], 0);
}

// The input is a std::string so that a row can carry a zero byte in its middle; the copied text
// must end there.
struct TextCase {
  std::string utf8;
  std::u16string expected;  // in a field of 8 units
};

// A plain TEST without the fixture, since CopyText needs no device and can run even where physical
// joysticks are attached.
TEST(JoyDevicesText, CopiesAreCutAtWholeCharactersWithinTheField) {
  // Each byte of an overlong form or encoded surrogate becomes its own U+FFFD, so ED A0 80 gives
  // three. The literal is split after \xFF because the hex escape would otherwise take c and d as
  // further digits, and the last row passes its length because the constructor would stop at the
  // zero.
  const TextCase cases[] = {
      {"", u""},
      {"abcdefg", u"abcdefg"},
      {"abcdefgh", u"abcdefg"},                           // the zero takes the last unit
      {"abcde\xF0\x9F\x8E\xAE", u"abcde\U0001F3AE"},      // the pair fits in units 5 and 6
      {"abcdef\xF0\x9F\x8E\xAE", u"abcdef"},              // it would not: no lone high surrogate
      {"ab\xFF" "cd", u"ab\uFFFD" "cd"},                   // a stray byte
      {"ab\xC3", u"ab\uFFFD"},                            // cut short
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80z", u"\uFFFD\uFFFD\uFFFDz"},          // an encoded surrogate
      {std::string("ab\0cd", 5), u"ab"},
  };
  for (const auto& c : cases) {
    WCHAR field[8];
    // The filler is non-zero, so the loop below proves that the rest of the field is cleared and
    // not just terminated.
    std::fill(std::begin(field), std::end(field), WCHAR{0x7777});
    JoyDevices::CopyText(c.utf8, field, 8);
    EXPECT_EQ(std::u16string(field), c.expected) << c.utf8;
    for (std::size_t i = c.expected.size(); i < 8; ++i) EXPECT_EQ(field[i], 0) << c.utf8 << " at " << i;
  }
}

TEST_F(JoyDevicesTest, LongNamesAreCutToTheField) {
  // Longer than the 32 units of szPname, of which the last must stay zero, leaving 31 letters.
  std::string name(40, 'n');
  VirtualJoystick stick({.name = name});
  JOYCAPSW caps{};
  ASSERT_EQ(Caps(0, caps), JOYERR_NOERROR);
  EXPECT_EQ(Text(caps.szPname), std::u16string(MAXPNAMELEN - 1, u'n'));
}

TEST_F(JoyDevicesTest, AxesButtonsAndPointOfView) {
  VirtualJoystick stick({.axes = 6, .buttons = 32, .hats = 1});
  // Axis values are shifted by 32768 to start at zero: -32768 reads 0, 32767 reads 65535, -1 reads
  // 32767 and -20000 reads 12768.
  const Sint16 values[6] = {-32768, 32767, 0, -1, 1000, -20000};
  for (int a = 0; a < 6; ++a) stick.SetAxis(a, values[a]);
  for (int b : {0, 3, 31}) stick.SetButton(b, true);
  stick.SetHat(0, SDL_HAT_RIGHTUP);

  JOYINFOEX info{};
  ASSERT_EQ(Pos(0, info), JOYERR_NOERROR);
  const DWORD got[6] = {info.dwXpos, info.dwYpos, info.dwZpos, info.dwRpos, info.dwUpos, info.dwVpos};
  for (int a = 0; a < 6; ++a) EXPECT_EQ(got[a], DWORD(values[a] - -32768)) << a;
  EXPECT_EQ(info.dwButtons, (1u << 0) | (1u << 3) | (1u << 31));
  // dwButtonNumber is the count of buttons held, not the number of one of them: three are down
  // here, and two after button 3 is released.
  EXPECT_EQ(info.dwButtonNumber, 3u);
  EXPECT_EQ(info.dwPOV, 4500u);
  EXPECT_EQ(info.dwSize, sizeof info);
  EXPECT_EQ(info.dwFlags, JOY_RETURNALL);

  stick.SetButton(3, false);
  ASSERT_EQ(Pos(0, info), JOYERR_NOERROR);
  EXPECT_EQ(info.dwButtons, (1u << 0) | (1u << 31));
  EXPECT_EQ(info.dwButtonNumber, 2u);
}

TEST_F(JoyDevicesTest, HatPositionsInHundredthsOfADegree) {
  VirtualJoystick stick({.hats = 1});
  // Angles run clockwise from up in steps of 4500, so right-down, the third step, is 13500. The
  // centred value lies outside the 0 to 31500 that the directions use.
  const std::pair<Uint8, DWORD> cases[] = {
      {SDL_HAT_CENTERED, JOY_POVCENTERED}, {SDL_HAT_UP, JOY_POVFORWARD}, {SDL_HAT_RIGHTUP, 4500},
      {SDL_HAT_RIGHT, JOY_POVRIGHT},       {SDL_HAT_RIGHTDOWN, 13500},   {SDL_HAT_DOWN, JOY_POVBACKWARD},
      {SDL_HAT_LEFTDOWN, 22500},           {SDL_HAT_LEFT, JOY_POVLEFT},  {SDL_HAT_LEFTUP, 31500},
  };
  for (auto [hat, angle] : cases) {
    stick.SetHat(0, hat);
    JOYINFOEX info{};
    ASSERT_EQ(Pos(0, info), JOYERR_NOERROR);
    EXPECT_EQ(info.dwPOV, angle) << int(hat);
    // A hat has no positions between these, so asking for the continuous form must give the same
    // angles.
    ASSERT_EQ(Pos(0, info, JOY_RETURNPOVCTS), JOYERR_NOERROR);
    EXPECT_EQ(info.dwPOV, angle) << int(hat);
  }
}

TEST_F(JoyDevicesTest, OnlyTheMembersAskedForAreWritten) {
  VirtualJoystick stick({.axes = 3, .buttons = 2, .hats = 0});
  stick.SetAxis(0, 100);
  stick.SetAxis(2, 200);
  stick.SetButton(1, true);
  const DWORD untouched = 0x5A5A5A5A;
  JOYINFOEX info;
  // Every member is preset to a recognisable value, which is why Pos, with its clearing, is not
  // used here. dwSize and dwFlags must be set after the fill.
  std::fill_n(reinterpret_cast<DWORD*>(&info), sizeof info / sizeof(DWORD), untouched);
  info.dwSize = sizeof info;
  // R and the point of view are asked for although the device has neither. They differ in the
  // result: the missing axis leaves its member alone, while the missing hat is written as centred.
  info.dwFlags = JOY_RETURNX | JOY_RETURNZ | JOY_RETURNR | JOY_RETURNPOV;
  ASSERT_EQ(joyGetPosEx(0, &info), JOYERR_NOERROR);
  EXPECT_EQ(info.dwXpos, 100u + 32768u);
  EXPECT_EQ(info.dwYpos, untouched);
  EXPECT_EQ(info.dwZpos, 200u + 32768u);
  EXPECT_EQ(info.dwRpos, untouched);  // the device has no R axis
  EXPECT_EQ(info.dwButtons, untouched);
  EXPECT_EQ(info.dwButtonNumber, untouched);
  EXPECT_EQ(info.dwPOV, JOY_POVCENTERED);  // no hat: centred
}

TEST_F(JoyDevicesTest, CallsAreTracedAndFaultsCanBePlanned) {
  VirtualJoystick stick;
  // The plan names the second call, so the first and third must succeed: a fault strikes once and
  // does not stay.
  Orvane::System::Com::FaultPlan::Fail("joyGetDevCapsW", 2, JOYERR_UNPLUGGED);
  JOYCAPSW caps{};
  EXPECT_EQ(Caps(0, caps), JOYERR_NOERROR);
  EXPECT_EQ(Caps(0, caps), JOYERR_UNPLUGGED);
  EXPECT_EQ(Caps(0, caps), JOYERR_NOERROR);
  auto calls = Orvane::System::Com::Trace::Calls();
  // The planned failure is recorded too. The count also requires that creating the joystick and
  // planning the fault add no entries of their own.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].method, "joyGetDevCapsW");
  // 728 is the size in bytes of JOYCAPSW with two-byte characters.
  EXPECT_EQ(calls[1].arguments, "id=0 size=728");
  EXPECT_EQ(calls[1].result, HRESULT(JOYERR_UNPLUGGED));
}

}  // namespace
