#pragma once
// What the player asks for in one frame, whoever supplies it: the keyboard
// and joystick (InputReader) or the headless run's script (Script). Moves
// are -1 to 1 on each axis; the flags marked "pressed" are edges, true only
// in the frame the key went down.
namespace Demo {

struct Controls {
  float moveX = 0;
  float moveY = 0;
  bool fire = false;        // held
  bool pause = false;       // pressed
  bool quit = false;        // pressed
  int masterStep = 0;       // +1 / -1 when a master volume key was pressed
  int effectsStep = 0;      // +1 / -1 when an effects volume key was pressed
};

}  // namespace Demo
