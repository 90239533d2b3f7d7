// Animated sprites through the graphics library: rotated, tinted,
// brightened and fading sprites, GDI text on a texture, trails from the
// frame history, and monotone mode on the M key.
//
//   example_sprites [--headless] [--frames N] [--output frame.png]
//
// Without a display, or with --headless, it draws N frames (default 120)
// at a fixed 60 per second, saves the last as a PNG and exits. In a window
// it runs until Escape or the window is closed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "SpriteScene.h"
#include "examples/common/HeadlessOptions.h"
#include "host/Application.h"
#include "host/Bitmap.h"
#include "host/Form.h"
#include "orvane/input/KeyboardDevice.h"
#include "base/lifetime/Exceptions.h"

using namespace Orvane;

namespace {

int Run(const Examples::HeadlessOptions& options) {
  auto form =
      std::make_shared<Form>("Orvane sprites", Size{Sprites::SpriteScene::kWidth, Sprites::SpriteScene::kHeight});
  form->Show();

  std::shared_ptr<GraphicDevice::RenderTargetArray> frames;
  GraphicDevice device(Sprites::SpriteScene::kWidth, Sprites::SpriteScene::kHeight, Sprites::SpriteScene::kPlanes,
                       frames);
  device.SetPresentTarget(form);
  for (const auto& frame : *frames) device.Fill(frame, Color::Black);
  Sprites::SpriteScene scene(device, frames);

  KeyboardDevice keyboard;
  keyboard.SetInputTarget(form.get());
  bool monotone = false;

  const auto start = std::chrono::steady_clock::now();
  for (int frame = 0; options.headless ? frame < options.frames : !form->IsClosed(); ++frame) {
    Application::DoEvents();
    if (form->IsClosed() || keyboard.IsDown(Keys::Escape)) break;
    if (keyboard.IsDown(Keys::M, true)) monotone = !monotone;

    const double seconds =
        options.headless ? frame / 60.0
                         : std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    scene.Draw(seconds, monotone);
    // A busy blitter drops the frame rather than waiting for it.
    device.Present();
    if (!options.headless) std::this_thread::sleep_until(start + std::chrono::microseconds(16667) * (frame + 1));
  }

  if (options.headless) {
    Application::DoEvents();
    Bitmap shot(Sprites::SpriteScene::kWidth, Sprites::SpriteScene::kHeight);
    form->DrawToBitmap(shot, Rectangle{0, 0, shot.Width(), shot.Height()});
    shot.Save(options.output);
    std::printf("%d frames drawn; the last is in %s\n", options.frames, options.output.c_str());
  }
  device.Dispose();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Examples::HeadlessOptions options = Examples::ParseHeadlessOptions(argc, argv, {false, 120, "sprites.png"});
  // Headless asks SDL for its off-screen video driver.
  if (options.headless) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  try {
    return Run(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sprites: %s\n", e.what());
    return 1;
  }
}
