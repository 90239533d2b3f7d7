#include "system/sound/OutputSettings.h"

namespace Orvane::System::Sound {

namespace {
struct Settings {
  std::mutex mutex;
  OutputChoice choice;
  std::string lastOpened;
};
Settings& settings() {
  static Settings* s = new Settings;
  return *s;
}
}  // namespace

void OutputSettings::Choose(OutputChoice choice) {
  std::lock_guard lock(settings().mutex);
  settings().choice = std::move(choice);
}

OutputChoice OutputSettings::Chosen() {
  std::lock_guard lock(settings().mutex);
  return settings().choice;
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
