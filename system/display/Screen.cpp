/*
 * Holds the exclusive owner, its window, the mode it set and the generation number in one
 * process-wide record, with one mutex over all of them. An owner first acquires exclusive mode and
 * may then set or restore a mode; mode calls from anyone else are ignored. No stored mode means
 * that the desktop's is in force.
 */
#include "system/display/Screen.h"

#include <mutex>
#include <optional>

#include "system/window/VideoSystem.h"

namespace Orvane::System::Display {

namespace {

struct State {
  std::mutex mutex;
  const void* owner = nullptr;
  HWND window = nullptr;
  std::optional<DisplayMode> mode;
  std::uint64_t generation = 1;
};

State& state() {
  static State* s = new State;
  return *s;
}

}  // namespace

DisplayMode Screen::DesktopMode() {
  return DisplayMode{static_cast<DWORD>(Window::VideoSystem::DesktopWidth()),
                     static_cast<DWORD>(Window::VideoSystem::DesktopHeight()), 32, 60};
}

DisplayMode Screen::CurrentMode() {
  {
    // Released before the desktop's size is asked for, so the window system is not called under
    // the lock.
    std::lock_guard lock(state().mutex);
    if (state().mode) return *state().mode;
  }
  return DesktopMode();
}

std::uint64_t Screen::Generation() noexcept {
  std::lock_guard lock(state().mutex);
  return state().generation;
}

// The present owner may call again, which only replaces the window and leaves mode and generation
// alone.
bool Screen::AcquireExclusive(const void* owner, HWND window) {
  std::lock_guard lock(state().mutex);
  if (state().owner && state().owner != owner) return false;
  state().owner = owner;
  state().window = window;
  return true;
}

void Screen::ReleaseExclusive(const void* owner) {
  std::lock_guard lock(state().mutex);
  if (state().owner != owner) return;
  // The generation moves only if a mode was really set: giving up exclusive level at the desktop's
  // mode loses no surface.
  if (state().mode) {
    state().mode.reset();
    ++state().generation;
  }
  state().owner = nullptr;
  state().window = nullptr;
}

bool Screen::IsExclusiveOwner(const void* owner) noexcept {
  std::lock_guard lock(state().mutex);
  // The null test matters while nobody holds the screen, when a null owner would otherwise compare
  // equal.
  return owner && state().owner == owner;
}

HWND Screen::ExclusiveWindow() noexcept {
  std::lock_guard lock(state().mutex);
  return state().window;
}

void Screen::SetMode(const void* owner, const DisplayMode& mode) {
  std::lock_guard lock(state().mutex);
  if (state().owner != owner) return;
  state().mode = mode;
  // Counts up even when the new mode equals the old one, so surfaces tied to the earlier
  // generation are lost either way.
  ++state().generation;
}

void Screen::RestoreMode(const void* owner) {
  std::lock_guard lock(state().mutex);
  if (state().owner != owner || !state().mode) return;
  state().mode.reset();
  ++state().generation;
}

bool Screen::ModeChanged() noexcept {
  std::lock_guard lock(state().mutex);
  return state().mode.has_value();
}

}  // namespace Orvane::System::Display
