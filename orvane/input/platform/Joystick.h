#pragma once
// The multimedia joystick functions: device capabilities, position polling
// and the capture of a joystick to a window.
// Implemented in system/input.
#include <cstdint>

#include "orvane/platform/MmSystem.h"
#include "base/WinTypes.h"

namespace Orvane {

using UINT_PTR = std::uintptr_t;

inline constexpr UINT MAXPNAMELEN = 32;
inline constexpr UINT MAX_JOYSTICKOEMVXDNAME = 260;

inline constexpr UINT JOYSTICKID1 = 0;
inline constexpr UINT JOYSTICKID2 = 1;

inline constexpr MMRESULT JOYERR_BASE = 160;
inline constexpr MMRESULT JOYERR_NOERROR = 0;
inline constexpr MMRESULT JOYERR_PARMS = JOYERR_BASE + 5;
inline constexpr MMRESULT JOYERR_NOCANDO = JOYERR_BASE + 6;
inline constexpr MMRESULT JOYERR_UNPLUGGED = JOYERR_BASE + 7;

// JOYINFOEX::dwFlags: which members the call fills.
inline constexpr DWORD JOY_RETURNX = 0x1;
inline constexpr DWORD JOY_RETURNY = 0x2;
inline constexpr DWORD JOY_RETURNZ = 0x4;
inline constexpr DWORD JOY_RETURNR = 0x8;
inline constexpr DWORD JOY_RETURNU = 0x10;
inline constexpr DWORD JOY_RETURNV = 0x20;
inline constexpr DWORD JOY_RETURNPOV = 0x40;
inline constexpr DWORD JOY_RETURNBUTTONS = 0x80;
inline constexpr DWORD JOY_RETURNRAWDATA = 0x100;
inline constexpr DWORD JOY_RETURNPOVCTS = 0x200;
inline constexpr DWORD JOY_RETURNCENTERED = 0x400;
inline constexpr DWORD JOY_USEDEADZONE = 0x800;
inline constexpr DWORD JOY_RETURNALL = JOY_RETURNX | JOY_RETURNY | JOY_RETURNZ | JOY_RETURNR | JOY_RETURNU |
                                       JOY_RETURNV | JOY_RETURNPOV | JOY_RETURNBUTTONS;

// JOYCAPSW::wCaps.
inline constexpr UINT JOYCAPS_HASZ = 0x1;
inline constexpr UINT JOYCAPS_HASR = 0x2;
inline constexpr UINT JOYCAPS_HASU = 0x4;
inline constexpr UINT JOYCAPS_HASV = 0x8;
inline constexpr UINT JOYCAPS_HASPOV = 0x10;
inline constexpr UINT JOYCAPS_POV4DIR = 0x20;
inline constexpr UINT JOYCAPS_POVCTS = 0x40;

// JOYINFOEX::dwPOV, in hundredths of a degree clockwise from forward.
inline constexpr DWORD JOY_POVCENTERED = 0xFFFF;
inline constexpr DWORD JOY_POVFORWARD = 0;
inline constexpr DWORD JOY_POVRIGHT = 9000;
inline constexpr DWORD JOY_POVBACKWARD = 18000;
inline constexpr DWORD JOY_POVLEFT = 27000;

struct JOYCAPSW {
  WORD wMid;
  WORD wPid;
  WCHAR szPname[MAXPNAMELEN];
  UINT wXmin;
  UINT wXmax;
  UINT wYmin;
  UINT wYmax;
  UINT wZmin;
  UINT wZmax;
  UINT wNumButtons;
  UINT wPeriodMin;
  UINT wPeriodMax;
  UINT wRmin;
  UINT wRmax;
  UINT wUmin;
  UINT wUmax;
  UINT wVmin;
  UINT wVmax;
  UINT wCaps;
  UINT wMaxAxes;
  UINT wNumAxes;
  UINT wMaxButtons;
  WCHAR szRegKey[MAXPNAMELEN];
  WCHAR szOEMVxD[MAX_JOYSTICKOEMVXDNAME];
};
static_assert(sizeof(JOYCAPSW) == 728);

struct JOYINFOEX {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwXpos;
  DWORD dwYpos;
  DWORD dwZpos;
  DWORD dwRpos;
  DWORD dwUpos;
  DWORD dwVpos;
  DWORD dwButtons;
  DWORD dwButtonNumber;
  DWORD dwPOV;
  DWORD dwReserved1;
  DWORD dwReserved2;
};
static_assert(sizeof(JOYINFOEX) == 52);

// The number of joystick numbers the driver serves (present or not).
UINT joyGetNumDevs();
// cbjc must be sizeof(JOYCAPSW). A number beyond the driver's answers
// JOYERR_PARMS, one with no joystick attached JOYERR_UNPLUGGED.
MMRESULT joyGetDevCapsW(UINT_PTR uJoyID, JOYCAPSW* pjc, UINT cbjc);
// pji->dwSize must be sizeof(JOYINFOEX); pji->dwFlags chooses the members
// filled.
MMRESULT joyGetPosEx(UINT uJoyID, JOYINFOEX* pji);
// Reserves the joystick for hwnd, polled every uPeriod milliseconds (clamped
// to the device's period range). A joystick captured already answers
// JOYERR_NOCANDO.
MMRESULT joySetCapture(HWND hwnd, UINT uJoyID, UINT uPeriod, BOOL fChanged);
MMRESULT joyReleaseCapture(UINT uJoyID);

}  // namespace Orvane
