// The demo game: a ship dodging and shooting falling rocks, shown in a
// window when there is a display, run from a script when there is none.
//
//   example_demo [--headless] [--frames N] [--out DIR]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "HeadlessAudio.h"
#include "HeadlessRun.h"
#include "Options.h"
#include "WindowRun.h"

namespace {

// Headless setup: SDL's off-screen video driver (also when a display is
// there but --headless was given), with window pixels kept in plain memory
// rather than in a GPU renderer that would load OpenGL for nothing, and the
// sound mixed frame by frame into a WAV file.
int RunHeadless(const Demo::Options& options) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
  std::filesystem::create_directories(options.out);
  Demo::HeadlessAudio audio(Demo::HeadlessRun::MixPath(options).string());
  return Demo::HeadlessRun(options, audio).Run();
}

}  // namespace

int main(int argc, char** argv) {
  const Demo::Options options = Demo::Options::Parse(argc, argv);
  try {
    return options.headless ? RunHeadless(options) : Demo::WindowRun().Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demo: %s\n", e.what());
    return 1;
  }
}
