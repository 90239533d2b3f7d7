#include "system/music/SoundFontSearch.h"

#include <filesystem>
#include <mutex>

#include "system/com/Hook.h"

namespace Orvane::System::Music {

namespace {

std::vector<std::string> StandardPaths() {
  return {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"};
}

struct State {
  std::mutex mutex;
  std::vector<std::string> candidates = StandardPaths();
};

State& state() {
  static State* s = [] {
    auto* created = new State;
    Com::Hook::OnReset([created] {
      std::lock_guard lock(created->mutex);
      created->candidates = StandardPaths();
    });
    return created;
  }();
  return *s;
}

}  // namespace

std::string SoundFontSearch::Find() {
  for (const auto& path : Candidates()) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return path;
  }
  return {};
}

std::vector<std::string> SoundFontSearch::Candidates() {
  std::lock_guard lock(state().mutex);
  return state().candidates;
}

void SoundFontSearch::SetCandidatesForTesting(std::vector<std::string> paths) {
  std::lock_guard lock(state().mutex);
  state().candidates = std::move(paths);
}

}  // namespace Orvane::System::Music
