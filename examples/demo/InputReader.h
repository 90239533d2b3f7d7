#pragma once
// Reads the player's controls once per frame from the keyboard and, when
// one is plugged in, the first joystick: arrows or WASD move, Space fires,
// P pauses, Escape quits, + and - set the master volume, [ and ] the
// effects volume; the stick moves and button 0 fires.
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "host/Form.h"
#include "orvane/input/JoyCaps.h"
#include "orvane/input/JoystickDevice.h"
#include "orvane/input/KeyboardDevice.h"

namespace Demo {

class InputReader {
 public:
  explicit InputReader(const Orvane::Form& form);
  ~InputReader();
  InputReader(const InputReader&) = delete;
  InputReader& operator=(const InputReader&) = delete;

  // The joystick's product name, or "" without one.
  std::string JoystickName() const;

  Controls Read();

 private:
  bool Down(Orvane::Keys a, Orvane::Keys b);
  bool Pressed(Orvane::Keys a, Orvane::Keys b);
  void AddJoystick(Controls& controls) const;

  Orvane::KeyboardDevice keyboard_;
  Orvane::JoyCaps joyCaps_;
  std::unique_ptr<Orvane::JoystickDevice> joystick_;
};

}  // namespace Demo
