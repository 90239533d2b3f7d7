// A sprite moved with the arrow keys and with the first joystick (its stick
// or its point-of-view hat); Escape or closing the window ends it.
//
//   example_move [--headless] [--frames N] [--output frame.png]
//
// Without a display, or with --headless, it runs N frames (default 60) at a
// fixed 60 per second, saves the last as a PNG and exits.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "examples/common/HeadlessOptions.h"
#include "host/Application.h"
#include "host/Bitmap.h"
#include "host/Form.h"
#include "orvane/graphics/GraphicDevice.h"
#include "orvane/graphics/RenderTarget.h"
#include "orvane/graphics/Texture.h"
#include "orvane/input/JoystickDevice.h"
#include "orvane/input/KeyboardDevice.h"

using namespace Orvane;

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 360;
constexpr int kSpriteSize = 32;
constexpr float kSpeed = 180;  // pixels per second at full deflection

// A ringed disc, opaque on a transparent background.
Bitmap MakeSprite() {
  Bitmap bitmap(kSpriteSize, kSpriteSize);
  const float r = kSpriteSize / 2.0f;
  for (int y = 0; y < kSpriteSize; ++y)
    for (int x = 0; x < kSpriteSize; ++x) {
      const float dx = x + 0.5f - r, dy = y + 0.5f - r;
      const float d2 = dx * dx + dy * dy;
      Color c = d2 > r * r ? Color::Transparent : d2 > 0.45f * r * r ? Color::Gold : Color::CornflowerBlue;
      bitmap.SetPixel(x, y, c);
    }
  return bitmap;
}

// The stick's deflection from -1 to 1 on one axis, with a small dead zone:
// the library hands over the raw 0..65535 positions.
float Deflection(std::int32_t position, std::int32_t min, std::int32_t max) {
  if (max <= min) return 0;
  // In double: the raw values span the whole int32 range.
  const double span = static_cast<double>(max) - min;
  const auto centred = static_cast<float>(2.0 * (static_cast<double>(position) - min) / span - 1.0);
  return std::abs(centred) < 0.15f ? 0.0f : std::clamp(centred, -1.0f, 1.0f);
}

struct Direction {
  float x = 0, y = 0;
};

Direction FromKeyboard(KeyboardDevice& keyboard) {
  Direction d;
  if (keyboard.IsDown(Keys::Left)) d.x -= 1;
  if (keyboard.IsDown(Keys::Right)) d.x += 1;
  if (keyboard.IsDown(Keys::Up)) d.y -= 1;
  if (keyboard.IsDown(Keys::Down)) d.y += 1;
  return d;
}

Direction FromJoystick(const JoystickDevice& joystick, const JoyCaps& caps) {
  const JoyInfo info = joystick.GetPos();
  Direction d{Deflection(info.Xpos(), caps.Xmin(), caps.Xmax()), Deflection(info.Ypos(), caps.Ymin(), caps.Ymax())};
  // The hat, in hundredths of a degree clockwise from forward.
  if (caps.HasPOV() && info.POV() >= 0 && info.POV() < 36000) {
    const float angle = info.POV() / 100.0f * 3.14159265f / 180.0f;
    d.x += std::sin(angle);
    d.y -= std::cos(angle);
  }
  return d;
}

int Run(const Examples::HeadlessOptions& options) {
  auto form = std::make_shared<Form>("Orvane move: arrow keys or joystick", Size{kWidth, kHeight});
  form->Show();
  form->Activate();

  std::shared_ptr<GraphicDevice::RenderTargetArray> frames;
  GraphicDevice device(kWidth, kHeight, 1, frames);
  device.SetPresentTarget(form);
  Bitmap picture = MakeSprite();
  std::shared_ptr<Texture> sprite = device.CreateTexture(picture, Color::Empty);

  KeyboardDevice keyboard;
  keyboard.SetInputTarget(form.get());
  std::vector<JoyCaps> joysticks = JoystickDevice::GetDevCaps();
  std::unique_ptr<JoystickDevice> joystick;
  if (!joysticks.empty()) {
    joystick = std::make_unique<JoystickDevice>(form.get(), joysticks[0]);
    std::printf("joystick: %s\n", joysticks[0].Pname().c_str());
  }

  float x = (kWidth - kSpriteSize) / 2.0f, y = (kHeight - kSpriteSize) / 2.0f;
  const float step = 1.0f / 60;
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 0; options.headless ? frame < options.frames : !form->IsClosed(); ++frame) {
    Application::DoEvents();
    if (form->IsClosed() || keyboard.IsDown(Keys::Escape)) break;

    Direction d = FromKeyboard(keyboard);
    if (joystick) {
      Direction j = FromJoystick(*joystick, joysticks[0]);
      d.x += j.x;
      d.y += j.y;
    }
    x = std::clamp(x + std::clamp(d.x, -1.0f, 1.0f) * kSpeed * step, 0.0f, float(kWidth - kSpriteSize));
    y = std::clamp(y + std::clamp(d.y, -1.0f, 1.0f) * kSpeed * step, 0.0f, float(kHeight - kSpriteSize));

    device.BeginScene();
    device.Fill(Color::FromRgb(16, 24, 40));
    device.PrepareSource(sprite);
    const PointF corners[4] = {{x, y}, {x + kSpriteSize, y}, {x, y + kSpriteSize}, {x + kSpriteSize, y + kSpriteSize}};
    device.Render(corners, Rectangle::Empty, Color::White, Color::Black);
    device.UnprepareSource();
    device.EndScene();
    device.Present();
    if (!options.headless) std::this_thread::sleep_until(start + std::chrono::microseconds(16667) * (frame + 1));
  }

  if (options.headless) {
    Application::DoEvents();
    Bitmap shot(kWidth, kHeight);
    form->DrawToBitmap(shot, Rectangle{0, 0, kWidth, kHeight});
    shot.Save(options.output);
    std::printf("%d frames drawn; the last is in %s\n", options.frames, options.output.c_str());
  }
  if (joystick) joystick->Dispose();
  device.Dispose();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Examples::HeadlessOptions options = Examples::ParseHeadlessOptions(argc, argv, {false, 60, "move.png"});
  // Headless asks SDL for its off-screen video driver.
  if (options.headless) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  try {
    return Run(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "move: %s\n", e.what());
    return 1;
  }
}
