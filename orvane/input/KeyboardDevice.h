#pragma once
// Polls the keyboard for a game, once per frame: whether a key is down now,
// or whether it was pressed since the previous query of that key. Keys read
// as down only while the input target is the active form. One remembered
// bit per key code turns the level into the edge; every query writes the
// bit of the key it asks for, whatever `newly` says.
#include <bitset>

#include "base/Export.h"
#include "host/Form.h"
#include "host/Keys.h"
#include "base/Handles.h"

namespace Orvane {

class ORVANE_API KeyboardDevice {
 public:
  KeyboardDevice() = default;

  // Null is accepted: every key then reads as up. The remembered bits stay.
  void SetInputTarget(const Form* target) noexcept;

  // Key codes outside 0 to 255 (a code combined with modifier bits, for
  // instance) raise ArgumentOutOfRangeException, whatever the target.
  bool IsDown(Keys key, bool newly);
  bool IsDown(Keys key);

 private:
  // The input target, known by its window's handle: handles are never
  // reused, so a form the host has since destroyed can never pass for the
  // active one.
  HWND target_ = nullptr;
  std::bitset<256> prevKeyState_;
};

}  // namespace Orvane
