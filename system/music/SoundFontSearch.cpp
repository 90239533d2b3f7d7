/*
 * Resolves the SoundFont path from process-wide state guarded by one mutex. Find tries the chosen
 * path, then the environment, then the candidate list, and checks the disk only for candidates.
 */
#include "system/music/SoundFontSearch.h"

#include <cstdlib>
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
  std::string chosen;
  std::vector<std::string> candidates = StandardPaths();
};

// Created once on first use and never destroyed, so the reset hook's pointer stays valid.
State& state() {
  static State* s = [] {
    auto* created = new State;
    Com::Hook::OnReset([created] {
      std::lock_guard lock(created->mutex);
      created->chosen.clear();
      created->candidates = StandardPaths();
    });
    return created;
  }();
  return *s;
}

}  // namespace

void SoundFontSearch::Choose(std::string path) {
  std::lock_guard lock(state().mutex);
  state().chosen = std::move(path);
}

SoundFontSearch::Found SoundFontSearch::Find() {
  {
    std::lock_guard lock(state().mutex);
    // The lock must end with this scope, since Candidates() takes the same non-recursive mutex.
    if (!state().chosen.empty()) return {state().chosen, true};
  }
  const char* variable = std::getenv(kEnvironmentVariable);
  if (variable && *variable) return {variable, true};
  for (const auto& path : Candidates()) {
    std::error_code error;
    // The error_code overload reports failures without throwing, so an inaccessible candidate is
    // simply passed over.
    if (std::filesystem::is_regular_file(path, error)) return {path, false};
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
