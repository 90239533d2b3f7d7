#include "HeadlessAudio.h"

#include <chrono>
#include <thread>

namespace Demo {

using Orvane::AudioOutput;

HeadlessAudio::HeadlessAudio(const std::string& wavPath) : clock_(AudioOutput::UseManualClock(wavPath)) {}

HeadlessAudio::~HeadlessAudio() { AudioOutput::UseSoundDevice(); }

// No faster than real time: the streamed music is refilled by its player
// thread, which watches the play cursor every few milliseconds and must
// not be outrun.
void HeadlessAudio::AdvanceFrame() {
  const auto now = std::chrono::steady_clock::now();
  if (frames_ == 0) start_ = now;
  std::this_thread::sleep_until(start_ + std::chrono::microseconds(1'000'000 * frames_ / kSampleRate));
  clock_->Advance(kSampleRate / kFramesPerSecond);
  frames_ += kSampleRate / kFramesPerSecond;
}

double HeadlessAudio::Seconds() const { return static_cast<double>(frames_) / kSampleRate; }

}  // namespace Demo
