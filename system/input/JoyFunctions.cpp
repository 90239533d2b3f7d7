// The multimedia joystick functions: argument checks, then the joystick
// list (JoyDevices) or the captures (JoyCaptures). Each call is traced and
// consults the fault plan while instrumentation is on.
#include <new>
#include <string>

#include "orvane/input/platform/Joystick.h"
#include "system/com/Hook.h"
#include "system/input/JoyCaptures.h"
#include "system/input/JoyDevices.h"

namespace Orvane {

namespace {

using namespace Orvane::System;

// Exceptions end here as result codes. The function is noexcept, so one that got past both
// handlers would terminate the process.
template <class Body>
MMRESULT Run(Body& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return MMSYSERR_NOMEM;
  } catch (...) {
    return MMSYSERR_ERROR;
  }
}

// While the hook is inactive, body runs directly and describe is not called. Otherwise a planned
// code other than MMSYSERR_NOERROR stands in for body, which then does not run, and the call is
// recorded with that code.
template <class Describe, class Body>
MMRESULT Call(const char* function, Describe&& describe, Body&& body) noexcept {
  if (!Com::Hook::Active()) return Run(body);
  MMRESULT result = static_cast<MMRESULT>(Com::Hook::Planned(function));
  if (result == MMSYSERR_NOERROR) result = Run(body);
  // Building the text may throw. It is caught here so that the result already obtained is still
  // recorded, with empty arguments.
  std::string arguments;
  try {
    arguments = describe();
  } catch (...) {
  }
  Com::Hook::Record(function, std::move(arguments), static_cast<HRESULT>(result));
  return result;
}

// Compares at full width, before joyGetDevCapsW narrows its id: with 64-bit pointers 0x100000000
// is refused instead of becoming joystick 0.
bool InRange(UINT_PTR id) { return id < Input::JoyDevices::kCount; }

}  // namespace

// Counts the numbers served, not the joysticks attached, so valid ids are 0 to 15.
UINT joyGetNumDevs() { return Input::JoyDevices::kCount; }

MMRESULT joyGetDevCapsW(UINT_PTR uJoyID, JOYCAPSW* pjc, UINT cbjc) {
  return Call(
      "joyGetDevCapsW", [&] { return "id=" + std::to_string(uJoyID) + " size=" + std::to_string(cbjc); },
      [&]() -> MMRESULT {
        // Tested before the id, so a call wrong in both gets MMSYSERR_INVALPARAM.
        if (!pjc || cbjc != sizeof(JOYCAPSW)) return MMSYSERR_INVALPARAM;
        if (!InRange(uJoyID)) return JOYERR_PARMS;
        return Input::JoyDevices::Instance().Caps(static_cast<UINT>(uJoyID), *pjc);
      });
}

MMRESULT joyGetPosEx(UINT uJoyID, JOYINFOEX* pji) {
  return Call(
      "joyGetPosEx", [&] { return "id=" + std::to_string(uJoyID); },
      [&]() -> MMRESULT {
        if (!pji) return MMSYSERR_INVALPARAM;
        // dwSize is read only once pji is known to be non-null.
        if (!InRange(uJoyID) || pji->dwSize != sizeof(JOYINFOEX)) return JOYERR_PARMS;
        return Input::JoyDevices::Instance().Position(uJoyID, *pji);
      });
}

MMRESULT joySetCapture(HWND hwnd, UINT uJoyID, UINT uPeriod, BOOL fChanged) {
  return Call(
      "joySetCapture",
      [&] {
        return "hwnd=" + std::to_string(reinterpret_cast<UINT_PTR>(hwnd)) + " id=" + std::to_string(uJoyID) +
               " period=" + std::to_string(uPeriod) + " changed=" + std::to_string(fChanged);
      },
      [&]() -> MMRESULT {
        if (!hwnd || !InRange(uJoyID)) return JOYERR_PARMS;
        // The period goes on unclamped; any nonzero fChanged counts as true.
        return Input::JoyCaptures::Instance().Set(hwnd, uJoyID, uPeriod, fChanged != FALSE);
      });
}

MMRESULT joyReleaseCapture(UINT uJoyID) {
  return Call(
      "joyReleaseCapture", [&] { return "id=" + std::to_string(uJoyID); },
      [&]() -> MMRESULT {
        if (!InRange(uJoyID)) return JOYERR_PARMS;
        return Input::JoyCaptures::Instance().Release(uJoyID);
      });
}

}  // namespace Orvane
