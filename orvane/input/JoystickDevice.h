#pragma once
// A joystick captured to one of the host's forms and polled on demand.
// JoystickDevice::GetDevCaps lists the joysticks present (numbers 0 and 1);
// a device is made for one of those records. Every value is passed on as
// the joystick functions report it, without scaling or dead zones.
#include <vector>

#include "base/Export.h"
#include "host/Form.h"
#include "orvane/input/JoyCaps.h"
#include "orvane/input/JoyInfo.h"
#include "base/lifetime/DisposableObject.h"

namespace Orvane {

class ORVANE_API JoystickDevice : public DisposableObject {
 public:
  // Joystick 0, then joystick 1 if 0 answered; a new list at every call.
  static std::vector<JoyCaps> GetDevCaps();

  // Captures joystick caps.JoyID() to the target's window, polled every
  // caps.PeriodMin() milliseconds. A refused capture (the joystick held by
  // another device, for one) is not an error. A null target raises
  // ArgumentNullException.
  JoystickDevice(const Form* target, const JoyCaps& caps);
  ~JoystickDevice() override;

  // One position sample; also after disposal, and without a capture. An
  // unplugged joystick gives a record of zeros.
  JoyInfo GetPos() const noexcept;

 protected:
  // Releases the capture, if this device still holds it: a device refused
  // the capture, or whose capture ended with its window, must not take the
  // joystick from the one that holds it now.
  void DisposeImpl(bool disposing) override;

 private:
  JoyCaps caps_;
  // The window the joystick was captured to; null when the capture was
  // refused or has been released.
  HWND captureWindow_ = nullptr;
};

}  // namespace Orvane
