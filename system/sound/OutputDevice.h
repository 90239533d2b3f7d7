#pragma once
// Where the mix goes: an output device pulls rendered frames from a Mixer at
// its own pace (a sound card's, a clock's, or a test's) until destroyed.
namespace Orvane::System::Sound {

class OutputDevice {
 public:
  OutputDevice() = default;
  OutputDevice(const OutputDevice&) = delete;
  OutputDevice& operator=(const OutputDevice&) = delete;
  // Stops pulling; after it returns the mixer is no longer called.
  virtual ~OutputDevice() = default;

  // The name under which the device table knows it ("sdl", "null"...).
  virtual const char* Name() const noexcept = 0;
};

}  // namespace Orvane::System::Sound
