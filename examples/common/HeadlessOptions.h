#pragma once
// The command line the small examples share:
//   [--headless] [--frames N] [--output frame.png]
// Without a display they run headless by themselves: N frames, the last
// saved as a PNG.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Examples {

struct HeadlessOptions {
  bool headless = false;
  int frames = 0;
  std::string output;
};

inline HeadlessOptions ParseHeadlessOptions(int argc, char** argv, HeadlessOptions options) {
  options.headless = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) {
      options.headless = true;
    } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      // Out-of-range counts saturate: strtol clamps, the clamp keeps an int.
      options.frames = static_cast<int>(std::clamp(std::strtol(argv[++i], nullptr, 10), 1L, 1L << 30));
    } else if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc) {
      options.output = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--headless] [--frames N] [--output frame.png]\n", argv[0]);
      std::exit(2);
    }
  }
  return options;
}

}  // namespace Examples
