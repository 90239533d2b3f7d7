#include "HeadlessAudio.h"

namespace Demo {

using Orvane::AudioOutput;

HeadlessAudio::HeadlessAudio(const std::string& wavPath) : clock(AudioOutput::UseManualClock(wavPath)) {}

HeadlessAudio::~HeadlessAudio() { AudioOutput::UseSoundDevice(); }

void HeadlessAudio::AdvanceFrame() {
  clock->Advance(SampleRate / FramesPerSecond);
  frames += SampleRate / FramesPerSecond;
}

double HeadlessAudio::Seconds() const { return static_cast<double>(frames) / SampleRate; }

}  // namespace Demo
