/*
 * Holds one capture slot for each joystick behind a mutex. A slot is freed lazily: Set and Current
 * first drop a capture whose window the installed check no longer reports live, so nothing has to
 * announce a destroyed window. The id indexes the slots directly, so the caller must keep it in
 * range.
 */
#include "system/input/JoyCaptures.h"

#include <algorithm>

#include "system/com/Hook.h"

namespace Orvane::System::Input {

namespace {
std::atomic<JoyCaptures::WindowCheck> windowCheck{nullptr};
}  // namespace

void JoyCaptures::SetWindowCheck(WindowCheck isLive) noexcept { windowCheck.store(isLive); }

bool JoyCaptures::IsLive(HWND hwnd) noexcept {
  const WindowCheck check = windowCheck.load();
  return check && check(hwnd);
}

JoyCaptures& JoyCaptures::Instance() {
  static JoyCaptures* captures = [] {
    auto* c = new JoyCaptures;
    Com::Hook::OnReset([c] {
      std::lock_guard lock(c->mutex_);
      c->captures_.fill({});
    });
    return c;
  }();
  return *captures;
}

MMRESULT JoyCaptures::Set(HWND hwnd, UINT id, UINT period, bool changedOnly) {
  if (!IsLive(hwnd)) return JOYERR_PARMS;
  std::lock_guard lock(mutex_);
  DropDeadCapture(id);
  if (captures_[id].window) return JOYERR_NOCANDO;
  // Probe takes the device mutex while this one is held, so the lock order is captures first, then
  // devices.
  if (MMRESULT status = JoyDevices::Instance().Probe(id); status != JOYERR_NOERROR) return status;
  // A period of 0 (or one the device cannot poll that fast) is the shortest
  // period it can: never a busy loop.
  captures_[id] = {hwnd, std::clamp(period, JoyDevices::kPeriodMin, JoyDevices::kPeriodMax), changedOnly};
  return JOYERR_NOERROR;
}

MMRESULT JoyCaptures::Release(UINT id) {
  std::lock_guard lock(mutex_);
  // Releasing a joystick that has no capture also succeeds.
  captures_[id] = {};
  return JOYERR_NOERROR;
}

JoyCaptures::Capture JoyCaptures::Current(UINT id) {
  std::lock_guard lock(mutex_);
  DropDeadCapture(id);
  return captures_[id];
}

void JoyCaptures::DropDeadCapture(UINT id) {
  if (captures_[id].window && !IsLive(captures_[id].window)) captures_[id] = {};
}

}  // namespace Orvane::System::Input
