// Opens a window and shows a moving pattern in it, drawn with a windowed
// graphics device: a texture of the pattern, rendered each frame from a
// source rectangle that moves one texel a frame, then presented into the
// window.
//
// With a display it runs until the window is closed; without one (SDL's
// off-screen driver) it runs a fixed number of frames and exits.
// --frames N runs N frames in either case.
//
// The pattern: red is (x + frame) mod 256, green is y mod 256, blue 0x80.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "host/Application.h"
#include "host/Bitmap.h"
#include "host/Form.h"
#include "orvane/graphics/GraphicDevice.h"
#include "orvane/graphics/RenderTarget.h"
#include "orvane/graphics/Texture.h"

using namespace Orvane;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr long kHeadlessFrames = 120;

// Wide enough that every frame's window onto it, 256 steps apart at most,
// stays inside.
Bitmap Pattern() {
  Bitmap pattern(kWidth + 256, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < pattern.Width(); ++x) pattern.SetPixel(x, y, Color::FromArgb(255, x & 0xFF, y & 0xFF, 0x80));
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  long frames = -1;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::strtol(argv[i + 1], nullptr, 10);

  auto form = std::make_shared<Form>("Orvane window", Size{kWidth, kHeight});
  form->Show();
  if (frames < 0 && Application::IsHeadless()) frames = kHeadlessFrames;

  std::shared_ptr<GraphicDevice::RenderTargetArray> backBuffers;
  GraphicDevice device(kWidth, kHeight, 1, backBuffers);
  device.SetPresentTarget(form);
  Bitmap pattern = Pattern();
  const std::shared_ptr<Texture> texture = device.CreateTexture(pattern, Color::Empty);

  const Point origin = form->PointToScreen({0, 0});
  std::printf("window at %d,%d\n", origin.X, origin.Y);
  std::fflush(stdout);

  const PointF corners[] = {{0, 0}, {kWidth, 0}, {0, kHeight}, {kWidth, kHeight}};
  long shown = 0;
  for (long n = 0; frames < 0 || n < frames; ++n) {
    Application::DoEvents();
    if (form->IsClosed()) break;
    device.PrepareSource(texture);
    device.BeginScene();
    device.Render(corners, Rectangle{static_cast<int>(n % 256), 0, kWidth, kHeight}, Color::White, Color::Empty);
    device.EndScene();
    device.UnprepareSource();
    // A frame still on its way to the screen is not waited for: this one
    // is dropped and the next is drawn.
    if (device.Present()) ++shown;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  Application::DoEvents();
  std::printf("frames shown: %ld\n", shown);
  return 0;
}
