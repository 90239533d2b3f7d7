#pragma once
// Which window holds each joystick's capture. A capture reserves the
// joystick for one window until it is released or the window goes away;
// while it lasts, a capture for any window is refused.
#include <array>
#include <mutex>

#include "orvane/input/platform/Joystick.h"
#include "system/winmm/JoyDevices.h"

namespace Orvane::System::Winmm {

class JoyCaptures {
 public:
  struct Capture {
    HWND window = nullptr;
    UINT period = 0;  // milliseconds, within the device's period range
    bool changedOnly = false;
  };

  static JoyCaptures& Instance();

  // id < JoyDevices::Count, hwnd a live window, the joystick present.
  MMRESULT Set(HWND hwnd, UINT id, UINT period, bool changedOnly);
  MMRESULT Release(UINT id);
  // The capture of that joystick; window is null when there is none.
  Capture Current(UINT id);

 private:
  JoyCaptures() = default;
  // A capture whose window was destroyed ends with it.
  void DropDeadCapture(UINT id);

  std::mutex mutex_;
  std::array<Capture, JoyDevices::Count> captures_{};
};

}  // namespace Orvane::System::Winmm
