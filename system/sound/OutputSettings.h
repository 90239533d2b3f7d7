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
  // "" (nothing chosen: the environment decides, see Chosen) or "default":
  // SDL2 if it opens a device; otherwise a capture device writing `wavPath`
  // if one is given, else the null device.
  // "sdl", "null", "capture", "manual": that device; initialisation fails
  // when it cannot be opened.
  std::string device;
  // capture: the WAV file written as the mix plays.
  std::string wavPath;
  // capture: where the mix is recorded in memory (one is made when there is
  // neither this nor a WAV file).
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
  // The choice made in code; without one (the default), the one the
  // environment makes: ORVANE_AUDIO=null for the null device,
  // ORVANE_AUDIO=wav:PATH for a capture to PATH, ORVANE_AUDIO=sdl for SDL2
  // only.
  static OutputChoice Chosen();
  // Back to the default; runs at every instrumentation reset.
  static void ChooseDefault();

  // The name of the device the latest initialisation opened, "" before any.
  static std::string LastOpened();
  static void NoteOpened(std::string name);
};

}  // namespace Orvane::System::Sound
