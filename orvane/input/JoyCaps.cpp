/*
 * Copies a filled JOYCAPSW into a JoyCaps in one constructor: numbers pass through Bits and
 * fixed-size text fields through FieldText. The texts become strings of their own, so the record
 * may be a local of the caller.
 */
#include "orvane/input/JoyCaps.h"
#include "orvane/input/platform/Joystick.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "base/text/Transcode.h"

namespace Orvane {

namespace {

// The UTF-16 text of a fixed-size field, up to its terminating zero or the
// field's end, as UTF-8.
template <std::size_t N>
std::string FieldText(const WCHAR (&field)[N]) {
  // With no zero in the field, std::find answers its end: a full szPname gives length 32, and one
  // that starts with zero gives an empty text.
  const auto length = static_cast<std::size_t>(std::find(field, field + N, u'\0') - field);
  return Text::Utf16ToUtf8(std::u16string_view(field, length));
}

// Keeps the bit pattern, so a value of 0xFFFFFFFF comes out as -1; a caller that needs the
// unsigned value must cast back.
std::int32_t Bits(UINT value) { return static_cast<std::int32_t>(value); }

}  // namespace

JoyCaps::JoyCaps(std::int32_t joyId, const JOYCAPSW& caps)
    : JoyID_(joyId),
      Mid_(caps.wMid),
      Pid_(caps.wPid),
      Pname_(FieldText(caps.szPname)),
      Xmin_(Bits(caps.wXmin)),
      Xmax_(Bits(caps.wXmax)),
      Ymin_(Bits(caps.wYmin)),
      Ymax_(Bits(caps.wYmax)),
      Zmin_(Bits(caps.wZmin)),
      Zmax_(Bits(caps.wZmax)),
      NumButtons_(Bits(caps.wNumButtons)),
      PeriodMin_(Bits(caps.wPeriodMin)),
      PeriodMax_(Bits(caps.wPeriodMax)),
      Rmin_(Bits(caps.wRmin)),
      Rmax_(Bits(caps.wRmax)),
      Umin_(Bits(caps.wUmin)),
      Umax_(Bits(caps.wUmax)),
      Vmin_(Bits(caps.wVmin)),
      Vmax_(Bits(caps.wVmax)),
      Caps_(Bits(caps.wCaps)),
      MaxAxes_(Bits(caps.wMaxAxes)),
      NumAxes_(Bits(caps.wNumAxes)),
      MaxButtons_(Bits(caps.wMaxButtons)),
      RegKey_(FieldText(caps.szRegKey)),
      OEMVxD_(FieldText(caps.szOEMVxD)) {}

}  // namespace Orvane
