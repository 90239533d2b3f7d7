/*
 * Starts SDL video once and records the driver, the desktop size and the calling thread for the
 * rest of the window system. Ensure does the work under a lock; the driver and desktop getters
 * call it first, so whichever caller comes earliest becomes the host's thread. The thread checks
 * compare against that record and start nothing themselves.
 */
#include "system/window/VideoSystem.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace Orvane::System::Window {

namespace {

// The fields after `initialized` are written before its release store and read after an acquire
// load has seen true, so readers need no lock.
struct State {
  std::mutex mutex;
  std::atomic<bool> initialized{false};
  std::thread::id hostThread;
  std::string driver;
  bool headless = false;
  int desktopWidth = 0;
  int desktopHeight = 0;
};

State& state() {
  // Never destroyed, so windows released during static destruction can still ask about the host's
  // thread.
  static State* s = new State;
  return *s;
}

// A variable set to an empty string counts as not set.
bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

bool StartVideo() { return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }

}  // namespace

void VideoSystem::Ensure() {
  State& s = state();
  if (s.initialized.load(std::memory_order_acquire)) return;
  std::lock_guard lock(s.mutex);
  // Another thread may have finished the start while this one waited for the lock.
  if (s.initialized.load(std::memory_order_relaxed)) return;

  // Window surfaces are filled by our own software: SDL need not put a 3-D
  // renderer (and a GL driver) behind them.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const bool driverChosen = IsSet("SDL_VIDEODRIVER");
  if (!driverChosen && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (!StartVideo()) {
    // A display named but unreachable: fall back to the off-screen driver
    // unless the user asked for a particular one.
    if (driverChosen) throw std::runtime_error(std::string("SDL video: ") + SDL_GetError());
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // A throw leaves `initialized` false, so a later Ensure tries again.
    if (!StartVideo()) throw std::runtime_error(std::string("SDL video: ") + SDL_GetError());
  }

  const char* driver = SDL_GetCurrentVideoDriver();
  s.driver = driver ? driver : "";
  s.headless = s.driver == "offscreen" || s.driver == "dummy";
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
    s.desktopWidth = mode.w;
    s.desktopHeight = mode.h;
  } else {
    s.desktopWidth = 1024;
    s.desktopHeight = 768;
  }
  s.hostThread = std::this_thread::get_id();
  s.initialized.store(true, std::memory_order_release);
}

bool VideoSystem::IsInitialized() noexcept { return state().initialized.load(std::memory_order_acquire); }

std::string VideoSystem::DriverName() {
  Ensure();
  return state().driver;
}

bool VideoSystem::IsHeadless() {
  Ensure();
  return state().headless;
}

bool VideoSystem::OnHostThread() noexcept {
  // No thread owns SDL video yet, so RequireHostThread passes on any thread until Ensure has run.
  if (!IsInitialized()) return true;
  return std::this_thread::get_id() == state().hostThread;
}

void VideoSystem::RequireHostThread(const char* operation) {
  if (!OnHostThread())
    throw std::logic_error(std::string(operation) + ": window operations belong to the host's thread");
}

int VideoSystem::DesktopWidth() {
  Ensure();
  return state().desktopWidth;
}

int VideoSystem::DesktopHeight() {
  Ensure();
  return state().desktopHeight;
}

}  // namespace Orvane::System::Window
