// The joystick records: every member taken bit for bit, the seven flags of
// wCaps, and the texts read no further than their fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "orvane/input/JoyCaps.h"
#include "orvane/input/JoyInfo.h"
#include "orvane/input/platform/Joystick.h"

using namespace Orvane;
namespace {

using Orvane::JoyCaps;
using Orvane::JoyInfo;

TEST(JoyCaps, DefaultHasZerosAndNoText) {
  JoyCaps caps;
  EXPECT_EQ(caps.JoyID(), 0);
  EXPECT_EQ(caps.Xmax(), 0);
  EXPECT_EQ(caps.NumButtons(), 0);
  // Joined with "or", so a single flag set by default fails the check.
  EXPECT_FALSE(caps.HasZ() || caps.HasR() || caps.HasU() || caps.HasV() || caps.HasPOV() || caps.POV4Dir() ||
               caps.POVCts());
  EXPECT_EQ(caps.Pname(), "");
  EXPECT_EQ(caps.RegKey(), "");
  EXPECT_EQ(caps.OEMVxD(), "");
}

TEST(JoyCaps, NumbersAreTakenBitForBit) {
  JOYCAPSW raw{};
  // Both identifiers have their top bit set. Sign extension would turn 0xFFFF into -1, whereas the
  // test wants 65535.
  raw.wMid = 0xFFFF;
  raw.wPid = 0x8001;
  // The order here must match that of the getters in got below, since the two arrays are compared
  // by index.
  UINT* numbers[] = {&raw.wXmin, &raw.wXmax, &raw.wYmin, &raw.wYmax, &raw.wZmin, &raw.wZmax,
                     &raw.wNumButtons, &raw.wPeriodMin, &raw.wPeriodMax, &raw.wRmin, &raw.wRmax,
                     &raw.wUmin, &raw.wUmax, &raw.wVmin, &raw.wVmax, &raw.wMaxAxes, &raw.wNumAxes,
                     &raw.wMaxButtons};
  // Each field gets its own value with the top bit set, so a swapped pair or a clamped conversion
  // shows. NumButtons, at index 6, receives 0x80000006 and must read as -2147483642.
  for (UINT i = 0; i < std::size(numbers); ++i) *numbers[i] = 0x80000000u + i;
  JoyCaps caps(1, raw);
  const std::int32_t got[] = {caps.Xmin(), caps.Xmax(), caps.Ymin(), caps.Ymax(), caps.Zmin(), caps.Zmax(),
                              caps.NumButtons(), caps.PeriodMin(), caps.PeriodMax(), caps.Rmin(), caps.Rmax(),
                              caps.Umin(), caps.Umax(), caps.Vmin(), caps.Vmax(), caps.MaxAxes(), caps.NumAxes(),
                              caps.MaxButtons()};
  for (std::size_t i = 0; i < std::size(got); ++i)
    EXPECT_EQ(got[i], std::numeric_limits<std::int32_t>::min() + static_cast<std::int32_t>(i)) << i;
  EXPECT_EQ(caps.JoyID(), 1);
  EXPECT_EQ(caps.Mid(), 0xFFFF) << "widened with zeros";
  EXPECT_EQ(caps.Pid(), 0x8001);
}

TEST(JoyCaps, EachFlagIsOneBitOfTheCaps) {
  using Flag = bool (JoyCaps::*)() const noexcept;
  // Listed in bit order, so flags[f] belongs to bit f: HasZ is bit 0 and POVCts bit 6.
  const Flag flags[] = {&JoyCaps::HasZ,   &JoyCaps::HasR,    &JoyCaps::HasU,  &JoyCaps::HasV,
                        &JoyCaps::HasPOV, &JoyCaps::POV4Dir, &JoyCaps::POVCts};
  for (int bit = 0; bit < 7; ++bit) {
    JOYCAPSW raw{};
    raw.wCaps = 1u << bit;
    JoyCaps caps(0, raw);
    // Checks the six other flags too, so a getter that tests a wider mask than its own bit fails.
    for (int f = 0; f < 7; ++f) EXPECT_EQ((caps.*flags[f])(), f == bit) << "wCaps bit " << bit << ", flag " << f;
  }
  JOYCAPSW raw{};
  // Bits 7 to 31 are set and 0 to 6 clear; a getter that tests the whole word for non-zero would
  // report true here.
  raw.wCaps = 0xFFFFFF80u;  // bits above the seven
  JoyCaps caps(0, raw);
  for (Flag f : flags) EXPECT_FALSE((caps.*f)());
}

// The text must fit in the field, as its length isn't checked. If it is shorter than N, the zeros
// written first end it; at exactly N units the field has no zero.
template <std::size_t N>
void FillText(WCHAR (&field)[N], std::u16string_view text) {
  std::fill(std::begin(field), std::end(field), WCHAR{0});
  std::copy(text.begin(), text.end(), field);
}

TEST(JoyCaps, TextsUpToTheirZero) {
  JOYCAPSW raw{};
  // Covers three UTF-8 lengths: ASCII is one byte, U+00E9 two, and U+1F3AE, a surrogate pair in
  // the field, is joined into one character of four bytes.
  FillText(raw.szPname, u"Pad \u00E9\U0001F3AE");
  FillText(raw.szRegKey, u"DINPUT.DLL");
  FillText(raw.szOEMVxD, u"");
  JoyCaps caps(0, raw);
  EXPECT_EQ(caps.Pname(), "Pad \xC3\xA9\xF0\x9F\x8E\xAE");
  EXPECT_EQ(caps.RegKey(), "DINPUT.DLL");
  EXPECT_EQ(caps.OEMVxD(), "");
}

TEST(JoyCaps, TextsWithoutAZeroEndAtTheirFields) {
  // On the heap, so that a read past the last field is caught as well.
  auto raw = std::make_unique<JOYCAPSW>();
  std::fill(std::begin(raw->szPname), std::end(raw->szPname), u'p');
  raw->wXmin = 0x00410041;  // "AA" right after the name
  std::fill(std::begin(raw->szRegKey), std::end(raw->szRegKey), u'r');
  // This is the record's last field, so reading past it leaves the heap block.
  std::fill(std::begin(raw->szOEMVxD), std::end(raw->szOEMVxD), u'o');
  JoyCaps caps(0, *raw);
  // The length is that of the whole field: no unit is held back for a terminator, and the "AA"
  // behind the name must not appear.
  EXPECT_EQ(caps.Pname(), std::string(MAXPNAMELEN, 'p'));
  EXPECT_EQ(caps.RegKey(), std::string(MAXPNAMELEN, 'r'));
  EXPECT_EQ(caps.OEMVxD(), std::string(MAX_JOYSTICKOEMVXDNAME, 'o'));
}

TEST(JoyCaps, UnpairedSurrogatesBecomeReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  auto raw = std::make_unique<JOYCAPSW>();
  // A high surrogate in the name's last unit: its partner would lie beyond
  // the field.
  std::fill(std::begin(raw->szPname), std::end(raw->szPname), u'n');
  // The field's last unit opens a pair that can't be completed inside it.
  raw->szPname[MAXPNAMELEN - 1] = 0xD83C;
  // Puts low surrogates right behind the name. A reader that looked one unit too far would find a
  // valid partner and produce a real character instead of the replacement.
  raw->wXmin = 0xDF00DF00;
  // A lone low surrogate in the middle and a lone high one before the zero. The literal is split
  // because the "b" would otherwise be read as another hex digit of the escape.
  FillText(raw->szRegKey, u"a\xDC00" "b\xD800");
  JoyCaps caps(0, *raw);
  EXPECT_EQ(caps.Pname(), std::string(MAXPNAMELEN - 1, 'n') + replacement);
  EXPECT_EQ(caps.RegKey(), "a" + replacement + "b" + replacement);
}

TEST(JoyInfo, MembersAreTakenBitForBit) {
  JOYINFOEX raw{};
  raw.dwSize = sizeof raw;
  raw.dwFlags = JOY_RETURNALL;
  raw.dwXpos = 0;
  raw.dwYpos = 65535;
  raw.dwZpos = 32768;
  raw.dwRpos = 1;
  // All bits set reads as -1, since the unsigned value is reinterpreted and not clamped.
  raw.dwUpos = 0xFFFFFFFF;
  raw.dwVpos = 0x80000000;
  raw.dwButtons = 0x80000001;
  raw.dwButtonNumber = 2;
  // The centred value 0xFFFF fits in 32 bits and stays 65535; it does not become -1 as the full
  // 32-bit pattern does.
  raw.dwPOV = JOY_POVCENTERED;
  JoyInfo info(raw);
  EXPECT_EQ(info.Xpos(), 0);
  EXPECT_EQ(info.Ypos(), 65535);
  EXPECT_EQ(info.Zpos(), 32768);
  EXPECT_EQ(info.Rpos(), 1);
  EXPECT_EQ(info.Upos(), -1);
  EXPECT_EQ(info.Vpos(), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(info.Buttons(), std::numeric_limits<std::int32_t>::min() + 1);
  EXPECT_EQ(info.ButtonNumber(), 2);
  EXPECT_EQ(info.POV(), 0xFFFF);
}

}  // namespace
