/*
 * Holds one process-wide output choice and the name of the last opened device, both guarded by one
 * mutex. A choice made in code wins; without one, Chosen reads the environment again at each call.
 */
#include "system/sound/OutputSettings.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "system/com/Hook.h"

namespace Orvane::System::Sound {

namespace {
struct Settings {
  std::mutex mutex;
  OutputChoice choice;
  std::string lastOpened;
};
// Made on first use, when it also asks every instrumentation reset to put
// the default choice back.
Settings& settings() {
  // Never deleted, so the pointer held by the reset hook stays valid to the end of the process.
  // The hook clears the choice but leaves lastOpened alone.
  static Settings* s = [] {
    auto* made = new Settings;
    Com::Hook::OnReset([made] {
      std::lock_guard lock(made->mutex);
      made->choice = {};
    });
    return made;
  }();
  return *s;
}
}  // namespace

void OutputSettings::Choose(OutputChoice choice) {
  std::lock_guard lock(settings().mutex);
  settings().choice = std::move(choice);
}

namespace {

OutputChoice FromEnvironment() {
  const char* value = std::getenv("ORVANE_AUDIO");
  if (!value) return {};
  const std::string_view named(value);
  if (named == "null" || named == "sdl") return OutputChoice::Named(std::string(named));
  constexpr std::string_view kWav = "wav:";
  // A bare "wav:" has no path and falls through to the warning; "wav:out.wav" gives a capture with
  // the path "out.wav".
  if (named.substr(0, kWav.size()) == kWav && named.size() > kWav.size()) {
    OutputChoice choice = OutputChoice::Named("capture");
    choice.wavPath = std::string(named.substr(kWav.size()));
    return choice;
  }
  std::fprintf(stderr, "ORVANE_AUDIO=%s is not null, sdl or wav:PATH; using the default output\n", value);
  return {};
}

}  // namespace

OutputChoice OutputSettings::Chosen() {
  {
    std::lock_guard lock(settings().mutex);
    // Only device and wavPath count as a choice: a recording or clock set without either is
    // ignored. The explicit device "default" does count, and so keeps the environment out.
    if (!settings().choice.device.empty() || !settings().choice.wavPath.empty()) return settings().choice;
  }
  return FromEnvironment();
}

void OutputSettings::ChooseDefault() { Choose({}); }

std::string OutputSettings::LastOpened() {
  std::lock_guard lock(settings().mutex);
  return settings().lastOpened;
}

void OutputSettings::NoteOpened(std::string name) {
  std::lock_guard lock(settings().mutex);
  settings().lastOpened = std::move(name);
}

}  // namespace Orvane::System::Sound
