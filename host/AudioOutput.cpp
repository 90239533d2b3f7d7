/*
 * Turns each choice of sound output into an OutputChoice and hands it to OutputSettings, from
 * which OpenedDevice also reads its answer. UseManualClock gives one ManualClock both to the
 * settings and to the AudioClock it returns, so the caller's Advance moves the clock that was
 * chosen. CaptureToWav and UseManualClock raise IOException before they store anything, so a
 * failed call leaves the earlier choice in force.
 */
#include "host/AudioOutput.h"

#include <cstdio>
#include <stdexcept>

#include "base/lifetime/Exceptions.h"
#include "system/music/SoundFontSearch.h"
#include "system/sound/ManualClock.h"
#include "system/sound/OutputSettings.h"

namespace Orvane {

using System::Sound::ManualClock;
using System::Sound::OutputChoice;
using System::Sound::OutputSettings;

AudioClock::AudioClock(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}

std::vector<std::int16_t> AudioClock::Advance(std::size_t frames) { return clock_->Advance(frames); }

void AudioOutput::UseSoundDevice(const std::string& fallbackWav) {
  OutputChoice choice = OutputChoice::Named("default");
  choice.wavPath = fallbackWav;
  OutputSettings::Choose(std::move(choice));
}

void AudioOutput::UseSilentDevice() { OutputSettings::Choose(OutputChoice::Named("null")); }

void AudioOutput::CaptureToWav(const std::string& path) {
  // Created now, so that a path that cannot be written is reported here.
  if (std::FILE* probe = std::fopen(path.c_str(), "wb")) {
    // Opening with "wb" has already emptied a file that stood at this path; only the path is
    // passed on.
    std::fclose(probe);
  } else {
    throw IOException("Cannot create the sound capture file '" + path + "'.", path);
  }
  OutputChoice choice = OutputChoice::Named("capture");
  choice.wavPath = path;
  OutputSettings::Choose(std::move(choice));
}

std::shared_ptr<AudioClock> AudioOutput::UseManualClock(const std::string& wavPath) {
  std::shared_ptr<ManualClock> clock;
  try {
    clock = wavPath.empty() ? std::make_shared<ManualClock>() : std::make_shared<ManualClock>(wavPath);
  } catch (const std::runtime_error&) {
    throw IOException("Cannot create the sound capture file '" + wavPath + "'.", wavPath);
  }
  // The clock is copied here and moved on the next line, because the settings and the AudioClock
  // share it.
  OutputSettings::Choose(OutputChoice::Manual(clock));
  return std::make_shared<AudioClock>(std::move(clock));
}

void AudioOutput::UseSoundFont(const std::string& path) { System::Music::SoundFontSearch::Choose(path); }

std::string AudioOutput::OpenedDevice() { return OutputSettings::LastOpened(); }

}  // namespace Orvane
