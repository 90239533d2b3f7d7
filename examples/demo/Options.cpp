/*
 * Turns the command line into an Options value: defaults come from the environment and the
 * script's length, then arguments override them from left to right, so the last of a repeated
 * option wins.
 */
#include "Options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Script.h"

namespace Demo {

namespace {

[[noreturn]] void Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--headless] [--frames N] [--out DIR]\n"
               "  in a window when there is a display; otherwise, or with --headless, a scripted\n"
               "  run of N frames (default %d) that writes pictures and the sound to DIR\n"
               "  (default demo-out)\n",
               program, Script::kLength);
  std::exit(2);
}

}  // namespace

Options Options::Parse(int argc, char** argv) {
  Options options;
  options.headless = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
  options.frames = Script::kLength;
  for (int i = 1; i < argc; ++i) {
    // A value option in last place has no value, fails its test below and ends in Usage.
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--headless") == 0) {
      options.headless = true;
    } else if (std::strcmp(argv[i], "--frames") == 0 && hasValue) {
      char* end = nullptr;
      const long frames = std::strtol(argv[++i], &end, 10);
      // Parsing stops at the first character that is no digit, so "12x" leaves end on the x and is
      // refused. The upper limit keeps the cast to int exact.
      if (*end != '\0' || frames < 1 || frames > 1000000) Usage(argv[0]);
      options.frames = static_cast<int>(frames);
    } else if (std::strcmp(argv[i], "--out") == 0 && hasValue) {
      options.out = argv[++i];
    } else {
      Usage(argv[0]);
    }
  }
  return options;
}

}  // namespace Demo
