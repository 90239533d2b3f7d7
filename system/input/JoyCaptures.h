#pragma once
// Which window holds each joystick's capture. A capture reserves the
// joystick for one window until it is released or the window goes away;
// while it lasts, a capture for any window is refused.
#include <array>
#include <atomic>
#include <mutex>

#include "orvane/input/platform/Joystick.h"
#include "system/input/JoyDevices.h"

namespace Orvane::System::Input {

class JoyCaptures {
 public:
  struct Capture {
    HWND window = nullptr;
    UINT period = 0;  // milliseconds, within the device's period range
    bool changedOnly = false;
  };

  static JoyCaptures& Instance();

  // How a capture tells a live window from a dead one. The window system
  // installs its answer when it makes its first window; until then there is
  // no window, and every handle is refused.
  using WindowCheck = bool (*)(HWND);
  static void SetWindowCheck(WindowCheck isLive) noexcept;

  // id < JoyDevices::kCount, hwnd a live window, the joystick present.
  MMRESULT Set(HWND hwnd, UINT id, UINT period, bool changedOnly);
  MMRESULT Release(UINT id);
  // The capture of that joystick; window is null when there is none.
  Capture Current(UINT id);

 private:
  JoyCaptures() = default;
  // A capture whose window was destroyed ends with it.
  void DropDeadCapture(UINT id);
  static bool IsLive(HWND hwnd) noexcept;

  std::mutex mutex_;
  std::array<Capture, JoyDevices::kCount> captures_{};
};

}  // namespace Orvane::System::Input
