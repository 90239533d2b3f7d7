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

void HeadlessAudio::AdvanceFrame() {
  const std::vector<std::int16_t> frame = clock->Advance(SampleRate / FramesPerSecond);
  mix.insert(mix.end(), frame.begin(), frame.end());
}

double HeadlessAudio::Write(const std::string& path) const {
  const std::size_t frames = mix.size() / 2;
  WavWriter::Write(path, mix.data(), frames, 2, SampleRate);
  return static_cast<double>(frames) / SampleRate;
}

}  // namespace Demo
