#pragma once
// The game in a window for a player: keyboard and joystick, paced to 60
// frames per second, the measured frame time on the status line, until
// Escape or the window is closed.
namespace Demo {

class WindowRun {
 public:
  int Run();
};

}  // namespace Demo
