#include "orvane/input/JoyCaps.h"
#include "orvane/input/platform/Joystick.h"

#include <cstddef>

namespace Orvane {

namespace {

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The UTF-16 text of a fixed-size field, up to its terminating zero or the
// field's end, as UTF-8; an unpaired surrogate becomes U+FFFD.
template <std::size_t N>
std::string FieldText(const WCHAR (&field)[N]) {
  std::string out;
  for (std::size_t i = 0; i < N && field[i] != 0; ++i) {
    char32_t unit = field[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < N && field[i + 1] >= 0xDC00 && field[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (field[++i] - 0xDC00));
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, U'\uFFFD');
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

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
