#pragma once
// Sound for the headless run: the mix goes to a clock that the run advances
// by exactly one frame's worth of samples per frame, at most in real time,
// so the recording lines up with the frames and is the same on every run;
// the clock writes it to a WAV file as it goes. Make it before the audio device, which opens the
// chosen output.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "host/AudioOutput.h"

namespace Demo {

class HeadlessAudio {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kFramesPerSecond = 60;

  explicit HeadlessAudio(const std::string& wavPath);
  ~HeadlessAudio();
  HeadlessAudio(const HeadlessAudio&) = delete;
  HeadlessAudio& operator=(const HeadlessAudio&) = delete;

  // Mixes the sound of one frame (1/60 second).
  void AdvanceFrame();
  // The length of what was mixed so far, in seconds.
  double Seconds() const;

 private:
  std::shared_ptr<Orvane::AudioClock> clock_;
  std::size_t frames_ = 0;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace Demo
