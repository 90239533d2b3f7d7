/*
 * Copies the position, button and point-of-view fields of a JOYINFOEX into a JoyInfo, leaving out
 * its size, flags and reserved fields.
 */
#include "orvane/input/JoyInfo.h"
#include "orvane/input/platform/Joystick.h"

namespace Orvane {

namespace {
// 0xFFFFFFFF becomes -1, while a centred dwPOV of 0xFFFF stays 65535.
std::int32_t Bits(DWORD value) { return static_cast<std::int32_t>(value); }
}  // namespace

JoyInfo::JoyInfo(const JOYINFOEX& info) noexcept
    : Xpos_(Bits(info.dwXpos)),
      Ypos_(Bits(info.dwYpos)),
      Zpos_(Bits(info.dwZpos)),
      Rpos_(Bits(info.dwRpos)),
      Upos_(Bits(info.dwUpos)),
      Vpos_(Bits(info.dwVpos)),
      Buttons_(Bits(info.dwButtons)),
      ButtonNumber_(Bits(info.dwButtonNumber)),
      POV_(Bits(info.dwPOV)) {}

}  // namespace Orvane
