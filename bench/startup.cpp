// Startup: a shown 640x480 window, a windowed graphics device with three
// back buffers, and an audio device, made and disposed again; beside it,
// SDL2 making the same: a window, a software renderer with three 640x480
// render targets, and an open audio device. Prints the first (cold) and
// the median of later (warm) startups, `name value unit` per line.
//
// Without a display it uses SDL's off-screen video driver; without a sound
// device SDL's dummy audio driver, for both sides alike.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/Application.h"
#include "host/Form.h"
#include "orvane/audio/AudioDevice.h"
#include "orvane/graphics/GraphicDevice.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kRuns = 15;

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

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

struct Timing {
  double first;
  double median;
};

template <class Start>
Timing Measure(Start start) {
  std::vector<double> runs;
  for (int i = 0; i < kRuns; ++i) {
    const auto begin = std::chrono::steady_clock::now();
    start();
    runs.push_back(Milliseconds(std::chrono::steady_clock::now() - begin));
  }
  const double first = runs.front();
  runs.erase(runs.begin());
  std::sort(runs.begin(), runs.end());
  return {first, runs[runs.size() / 2]};
}

}  // namespace

int main() {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  try {
    const Timing ours = Measure(StartOrvane);
    // SDL's own subsystems are up by now (the window system uses them), so
    // its first run is warm too; start it once more from scratch to be fair.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    const Timing sdl = Measure([] {
      SDL_InitSubSystem(SDL_INIT_AUDIO);
      StartSdl();
    });
    std::printf("startup.orvane.first %.1f ms\n", ours.first);
    std::printf("startup.orvane.median %.1f ms\n", ours.median);
    std::printf("startup.sdl2.first %.1f ms\n", sdl.first);
    std::printf("startup.sdl2.median %.1f ms\n", sdl.median);
    std::printf("startup.ratio_to_sdl2 %.2f x\n", ours.median / sdl.median);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "startup: %s\n", e.what());
    return 1;
  }
  return 0;
}
