#include "HeadlessAudio.h"

#include "system/sound/ManualClock.h"
#include "system/sound/OutputSettings.h"
#include "system/sound/WavWriter.h"

namespace Demo {

using namespace Orvane::System::Sound;

HeadlessAudio::HeadlessAudio() : clock(std::make_shared<ManualClock>()) {
  OutputSettings::Choose(OutputChoice::Manual(clock));
}

HeadlessAudio::~HeadlessAudio() { OutputSettings::ChooseDefault(); }

void HeadlessAudio::AdvanceFrame() { clock->Advance(SampleRate / FramesPerSecond); }

double HeadlessAudio::Write(const std::string& path) const {
  const std::vector<std::int16_t> samples = clock->Recorded().Samples();
  const std::size_t frames = samples.size() / 2;
  WavWriter::Write(path, samples.data(), frames, 2, SampleRate);
  return static_cast<double>(frames) / SampleRate;
}

}  // namespace Demo
