#pragma once
// Where the sound of the audio devices goes. The choice holds for every
// AudioDevice opened after it; a device already open keeps its output.
//
//   AudioOutput::CaptureToWav("run.wav");   // a headless run, recorded
//   auto audio = std::make_shared<AudioDevice>(form);
//
// Without a choice in code the environment decides, the way SDL_AUDIODRIVER
// does for SDL: ORVANE_AUDIO=null (silent), ORVANE_AUDIO=wav:PATH (capture),
// ORVANE_AUDIO=sdl (the sound device or nothing); otherwise the sound
// device, or the silent device when there is none.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Export.h"

namespace Orvane {

namespace System::Sound {
class ManualClock;
}

// A clock the program advances itself: the mix moves only when Advance is
// called, exactly that many frames, so a run's sound is the same every time
// and lines up with its frames.
class ORVANE_API AudioClock {
 public:
  // The next `frames` frames of the mix (44 100 a second), 16-bit stereo
  // interleaved: left, right, left... Silence while no device is open.
  std::vector<std::int16_t> Advance(std::size_t frames);

  explicit AudioClock(std::shared_ptr<System::Sound::ManualClock> clock);

 private:
  std::shared_ptr<System::Sound::ManualClock> clock_;
};

class ORVANE_API AudioOutput {
 public:
  // The sound device SDL finds (the default). Without one: a capture to
  // `fallbackWav` when given, the silent device otherwise.
  static void UseSoundDevice(const std::string& fallbackWav = {});
  // A device that keeps real time and plays nothing.
  static void UseSilentDevice();
  // Real time, with the mix written to a WAV file (44.1 kHz, 16-bit stereo)
  // as it plays; the file is complete once the audio device is disposed.
  // Raises IOException when the file cannot be created.
  static void CaptureToWav(const std::string& path);
  // The clock that drives the next audio device, instead of real time; with
  // a path, what it mixes is also written to that WAV file as it goes (whole
  // on disk each time an audio device it drove is disposed).
  // Raises IOException when the file cannot be created.
  static std::shared_ptr<AudioClock> UseManualClock(const std::string& wavPath = {});

  // The General MIDI SoundFont that MIDI music is rendered with, from the
  // next piece downloaded on; an empty path goes back to ORVANE_SOUNDFONT or
  // the standard search. A file named here must load when the music does.
  static void UseSoundFont(const std::string& path);

  // The output the latest audio device opened: "sdl", "null" (silent),
  // "capture" or "manual"; "" before any.
  static std::string OpenedDevice();
};

}  // namespace Orvane
