// The README's frame sample as a game builds it against the installed
// package: a windowed device draws one sprite, the frame is read back, and
// the sound goes to a WAV file. Fails (exit 1) when the pixels are wrong.
#include <cstdio>
#include <memory>
#include <string>

#include <orvane/audio/AudioDevice.h>
#include <orvane/graphics/GraphicDevice.h>
#include <orvane/graphics/RenderTarget.h>
#include <orvane/graphics/Texture.h>
#include <host/Application.h>
#include <host/AudioOutput.h>
#include <host/Bitmap.h>
#include <host/Form.h>

int main(int argc, char** argv) {
  const std::string wav = argc > 1 ? argv[1] : "frame.wav";
  try {
    // Headless (no display, or SDL_VIDEODRIVER=offscreen) the sound is
    // captured; with a display it plays.
    Orvane::AudioOutput::CaptureToWav(wav);

    auto form = std::make_shared<Orvane::Form>("My game", Orvane::Size{640, 480});
    form->Show();
    std::shared_ptr<Orvane::GraphicDevice::RenderTargetArray> frames;
    Orvane::GraphicDevice device(640, 480, 2, frames);
    device.SetPresentTarget(form);
    auto audio = std::make_shared<Orvane::AudioDevice>(*form);

    Orvane::Bitmap picture(48, 48);  // or Orvane::Bitmap picture("ship.png");
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) picture.SetPixel(x, y, x < 8 ? Orvane::Color::Magenta : Orvane::Color::Gold);
    auto ship = device.CreateTexture(picture, Orvane::Color::Magenta);

    Orvane::PointF corners[] = {{100, 100}, {148, 100}, {100, 148}, {148, 148}};
    device.BeginScene();
    device.Fill(Orvane::Color::Black);
    device.PrepareSource(ship);
    device.Render(corners, Orvane::Rectangle::Empty, Orvane::Color::White, Orvane::Color::Empty);
    device.UnprepareSource();
    device.EndScene();
    device.Present();
    Orvane::Application::DoEvents();

    // Back buffer 1 holds the frame just shown.
    const Orvane::Bitmap shown = (*frames)[1]->CopyToBitmap();
    const bool keyed = shown.GetPixel(104, 120).ToArgb() == Orvane::Color::Black.ToArgb();
    const bool drawn = shown.GetPixel(120, 120).ToArgb() == Orvane::Color::Gold.ToArgb();
    std::printf("headless %d, output %s, key %s, sprite %s\n", Orvane::Application::IsHeadless(),
                Orvane::AudioOutput::OpenedDevice().c_str(), keyed ? "ok" : "WRONG", drawn ? "ok" : "WRONG");
    audio->Dispose();
    return keyed && drawn ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "frame sample: %s\n", e.what());
    return 1;
  }
}
