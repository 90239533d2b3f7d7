#pragma once
// The demo's command line:
//
//   example_demo [--headless] [--frames N] [--out DIR]
//
// Without a display (DISPLAY and WAYLAND_DISPLAY unset) or with --headless
// the scripted run goes; --frames and --out shape it.
#include <string>

namespace Demo {

struct Options {
  bool headless = false;
  int frames = 0;  // the scripted run's length
  std::string out = "demo-out";

  // Exits with a usage message on anything it does not know.
  static Options Parse(int argc, char** argv);
};

}  // namespace Demo
