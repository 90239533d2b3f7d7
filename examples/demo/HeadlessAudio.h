#pragma once
// Sound for the headless run, through the system layer's output choice
// (the one place where the demo reaches below the library): the mix goes
// to a clock that the run advances by exactly one frame's worth of samples
// per frame, so the recording lines up with the frames and is the same on
// every run. Make it before the audio device, which opens the chosen output.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orvane::System::Sound {
class ManualClock;
}

namespace Demo {

class HeadlessAudio {
 public:
  static constexpr int SampleRate = 44100;
  static constexpr int FramesPerSecond = 60;

  HeadlessAudio();
  ~HeadlessAudio();
  HeadlessAudio(const HeadlessAudio&) = delete;
  HeadlessAudio& operator=(const HeadlessAudio&) = delete;

  // Mixes the sound of one frame (1/60 second).
  void AdvanceFrame();
  // Writes everything mixed so far as a 16-bit stereo WAV file; returns
  // its length in seconds.
  double Write(const std::string& path) const;

 private:
  std::shared_ptr<Orvane::System::Sound::ManualClock> clock;
  std::vector<std::int16_t> mix;  // interleaved stereo
};

}  // namespace Demo
