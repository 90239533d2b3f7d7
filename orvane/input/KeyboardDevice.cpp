/*
 * Reads the live key state at each query and compares it with the bit remembered for that key. The
 * state is read only while the target's window is the active form's; otherwise the key counts as
 * up.
 */
#include "orvane/input/KeyboardDevice.h"

#include <cstdint>

#include "orvane/input/platform/WinUser.h"
#include "base/lifetime/Exceptions.h"

namespace Orvane {

void KeyboardDevice::SetInputTarget(const Form* target) noexcept {
  this->target_ = target ? target->Handle() : nullptr;
}

// With newly set, a key polled as up, down, down, up, down answers false, true, false, false,
// true.
bool KeyboardDevice::IsDown(Keys key, bool newly) {
  const auto code = static_cast<std::int32_t>(key);
  if (code < 0 || code >= static_cast<std::int32_t>(prevKeyState_.size()))
    throw ArgumentOutOfRangeException(
        "index", code, "Index was out of range. Must be non-negative and less than the size of the collection.");
  const auto index = static_cast<std::size_t>(code);

  bool down = false;
  if (target_) {
    const Form* active = Form::ActiveForm();
    if (active && active->Handle() == target_) down = (GetAsyncKeyState(code) & 0x8000) != 0;
  }
  if (!down) {
    // Also reached while the target is inactive, so a key still held when the form becomes active
    // again counts as newly pressed.
    prevKeyState_.reset(index);
    return false;
  }
  if (newly && prevKeyState_.test(index)) return false;
  prevKeyState_.set(index);
  return true;
}

bool KeyboardDevice::IsDown(Keys key) { return IsDown(key, false); }

}  // namespace Orvane
