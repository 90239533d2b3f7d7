/*
 * Wraps the joystick functions around a kept copy of one JoyCaps, which supplies the joystick
 * number and the polling period. The constructor sets captureWindow_ only when the capture
 * succeeds, and DisposeImpl uses that handle to decide whether there is anything to release.
 * GetPos doesn't look at it.
 */
#include "orvane/input/JoystickDevice.h"

#include "orvane/input/platform/Joystick.h"
#include "orvane/input/platform/WinUser.h"
#include "base/lifetime/Exceptions.h"

namespace Orvane {

std::vector<JoyCaps> JoystickDevice::GetDevCaps() {
  JOYCAPSW first{};
  if (joyGetDevCapsW(JOYSTICKID1, &first, sizeof(JOYCAPSW)) != JOYERR_NOERROR) return {};
  JOYCAPSW second{};
  if (joyGetDevCapsW(JOYSTICKID2, &second, sizeof(JOYCAPSW)) != JOYERR_NOERROR)
    return {JoyCaps(JOYSTICKID1, first)};
  return {JoyCaps(JOYSTICKID1, first), JoyCaps(JOYSTICKID2, second)};
}

JoystickDevice::JoystickDevice(const Form* target, const JoyCaps& caps) : caps_(caps) {
  Guarded([&] {
    if (!target) throw ArgumentNullException("target");
    const HWND window = target->Handle();
    if (joySetCapture(window, static_cast<UINT>(this->caps_.JoyID()), static_cast<UINT>(this->caps_.PeriodMin()),
                      FALSE) == JOYERR_NOERROR)
      captureWindow_ = window;
  });
}

// Called while the object is still a JoystickDevice: from the base destructor, a virtual call
// would no longer reach this class's DisposeImpl.
JoystickDevice::~JoystickDevice() { EndOfLife(); }

JoyInfo JoystickDevice::GetPos() const noexcept {
  // Zeroed because the status of joyGetPosEx is dropped: whatever a failed call leaves unwritten
  // is returned as 0.
  JOYINFOEX info{};
  info.dwSize = sizeof(JOYINFOEX);
  info.dwFlags = JOY_RETURNALL;
  joyGetPosEx(static_cast<UINT>(caps_.JoyID()), &info);
  return JoyInfo(info);
}

void JoystickDevice::DisposeImpl(bool disposing) {
  // A capture ends with its window; the joystick may have been captured to
  // another one since.
  if (captureWindow_ && IsWindow(captureWindow_)) joyReleaseCapture(static_cast<UINT>(caps_.JoyID()));
  // Cleared so that a second call releases nothing.
  captureWindow_ = nullptr;
  DisposableObject::DisposeImpl(disposing);
}

}  // namespace Orvane
