#pragma once
// Which output device a DirectSound object opens when it is initialised: a
// setting of the system layer, for programs that run headless and for tests.
// The library itself never chooses.
#include <memory>
#include <mutex>
#include <string>

#include "system/sound/ManualClock.h"
#include "system/sound/Recording.h"

namespace Orvane::System::Sound {

struct OutputChoice {
  // "" (the default): SDL2 if it opens a device; otherwise a capture device
  // writing `wavPath` if one is given, else the null device.
  // "sdl", "null", "capture", "manual": that device; initialisation fails
  // when it cannot be opened.
  std::string device;
  // capture: the WAV file written when the device closes.
  std::string wavPath;
  // capture: where the mix is recorded (one is made when null).
  std::shared_ptr<Recording> recording;
  // manual: the clock the test advances (required).
  std::shared_ptr<ManualClock> clock;

  static OutputChoice Named(std::string device) {
    OutputChoice c;
    c.device = std::move(device);
    return c;
  }
  static OutputChoice Manual(std::shared_ptr<ManualClock> clock) {
    OutputChoice c = Named("manual");
    c.clock = std::move(clock);
    return c;
  }
  static OutputChoice Capture(std::shared_ptr<Recording> recording, std::string wavPath = {}) {
    OutputChoice c = Named("capture");
    c.recording = std::move(recording);
    c.wavPath = std::move(wavPath);
    return c;
  }
};

class OutputSettings {
 public:
  static void Choose(OutputChoice choice);
  static OutputChoice Chosen();
  // Back to the default; runs at every instrumentation reset.
  static void ChooseDefault();

  // The name of the device the latest initialisation opened, "" before any.
  static std::string LastOpened();
  static void NoteOpened(std::string name);
};

}  // namespace Orvane::System::Sound
