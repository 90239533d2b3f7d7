// Startup: a shown 640x480 window, a windowed graphics device with three
// back buffers, and an audio device, made and disposed again; beside it,
// SDL2 making the same: a window, a software renderer with three 640x480
// render targets, and an open audio device. Prints the wall and CPU time of
// the first (cold) startup of each, then of warm startups interleaved.
//
// Without a display it uses SDL's off-screen video driver; without a sound
// device SDL's dummy audio driver, for both sides alike.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/Harness.h"
#include "host/Application.h"
#include "host/Form.h"
#include "orvane/audio/AudioDevice.h"
#include "orvane/graphics/GraphicDevice.h"

using namespace Orvane;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kRuns = 15;

void StartOrvane() {
  auto form = std::make_shared<Orvane::Form>("startup", Orvane::Size{kWidth, kHeight});
  form->Show();
  std::shared_ptr<Orvane::GraphicDevice::RenderTargetArray> frames;
  Orvane::GraphicDevice graphics(kWidth, kHeight, 3, frames);
  graphics.SetPresentTarget(form);
  Orvane::AudioDevice audio(*form);
  Orvane::Application::DoEvents();
  audio.Dispose();
  graphics.Dispose();
  form->Close();
}

void StartSdl() {
  SDL_Window* window = SDL_CreateWindow("startup", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  std::vector<SDL_Texture*> targets;
  for (int i = 0; renderer && i < 3; ++i)
    targets.push_back(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kWidth, kHeight));
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  SDL_AudioDeviceID audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  SDL_PumpEvents();
  if (audio) SDL_CloseAudioDevice(audio);
  for (SDL_Texture* t : targets)
    if (t) SDL_DestroyTexture(t);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
}

// Wall and CPU time of one cold start, in milliseconds.
template <class Start>
void PrintColdStart(const char* name, Start start) {
  const double wall = Bench::WallSeconds(), cpu = Bench::ProcessCpuSeconds();
  start();
  std::printf("startup.%s.first.wall %.1f ms\n", name, (Bench::WallSeconds() - wall) * 1e3);
  std::printf("startup.%s.first.cpu %.1f ms\n", name, (Bench::ProcessCpuSeconds() - cpu) * 1e3);
}

}  // namespace

int main() {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  try {
    PrintColdStart("orvane", StartOrvane);
    // SDL's own subsystems are up by now (the window system uses them), so
    // its first run is warm too; start its audio once more from scratch.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    auto startSdl = [] {
      SDL_InitSubSystem(SDL_INIT_AUDIO);
      StartSdl();
    };
    PrintColdStart("sdl2", startSdl);
    // Warm starts, interleaved. SDL's dummy audio driver sleeps while its
    // device closes, so wall time and CPU time tell different stories.
    Bench::Options options = Bench::FromEnvironment();
    options.runs = 1;
    options.repetitions = std::max(options.repetitions, kRuns);
    const auto t = Bench::Interleave({{"orvane", StartOrvane}, {"sdl2", startSdl}}, options);
    Bench::PrintTimes("startup", t);
    std::vector<double> wallRatio, cpuRatio;
    for (std::size_t r = 0; r < t[0].wall.size(); ++r) {
      wallRatio.push_back(t[0].wall[r] / t[1].wall[r]);
      cpuRatio.push_back(t[0].cpu[r] / t[1].cpu[r]);
    }
    Bench::PrintValue("startup.orvane_time_vs_sdl2.wall", wallRatio, "x", "%.2f");
    Bench::PrintValue("startup.orvane_time_vs_sdl2.cpu", cpuRatio, "x", "%.2f");
    Bench::Goal("startup.orvane.wall_ms", Bench::Median(t[0].wall) * 1e3, 30, true);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "startup: %s\n", e.what());
    return 1;
  }
  return 0;
}
