/*
 * Keeps one process-wide record of an optional mode list and two busy flags, made on first use. A
 * mutex guards the list, while the flags are atomics read without it. Until a caller sets a list,
 * each query works one out afresh from the desktop's size, and Offers searches whichever list that
 * gives.
 */
#include "system/display/DisplayHardware.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

#include "system/com/Hook.h"
#include "system/window/VideoSystem.h"

namespace Orvane::System::Display {

namespace {

struct State {
  std::mutex mutex;
  std::optional<std::vector<DisplayMode>> offered;
  std::atomic<bool> primaryBusy{false};
  std::atomic<bool> blitterBusy{false};
};

State& state() {
  // Never deleted, so the record still exists while other statics are being destroyed at exit.
  static State* s = [] {
    auto* created = new State;
    Com::Hook::OnReset([created] {
      std::lock_guard lock(created->mutex);
      created->offered.reset();
      created->primaryBusy = false;
      created->blitterBusy = false;
    });
    return created;
  }();
  return *s;
}

// A size is kept only if both sides fit. On a 1366x768 desktop that leaves 640x480, 800x600,
// 1024x768, 1280x720 and 1366x768; the desktop's own size is then already there and not added
// again, which gives ten modes over the two depths.
std::vector<DisplayMode> DefaultModes() {
  static constexpr DWORD kSizes[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},
                                        {1280, 800},  {1280, 960},  {1280, 1024}, {1366, 768},  {1440, 900},
                                        {1600, 900},  {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200},
                                        {2560, 1440}, {3840, 2160}};
  const auto desktopW = static_cast<DWORD>(Window::VideoSystem::DesktopWidth());
  const auto desktopH = static_cast<DWORD>(Window::VideoSystem::DesktopHeight());
  std::vector<DisplayMode> modes;
  for (DWORD bpp : {16u, 32u}) {
    for (const auto& size : kSizes)
      if (size[0] <= desktopW && size[1] <= desktopH) modes.push_back({size[0], size[1], bpp, 60});
    DisplayMode desktop{desktopW, desktopH, bpp, 60};
    if (std::find(modes.begin(), modes.end(), desktop) == modes.end()) modes.push_back(desktop);
  }
  return modes;
}

}  // namespace

std::vector<DisplayMode> DisplayHardware::OfferedModes() {
  {
    // The lock covers only the copy and is dropped before DefaultModes asks the window system for
    // the desktop's size.
    std::lock_guard lock(state().mutex);
    if (state().offered) return *state().offered;
  }
  return DefaultModes();
}

void DisplayHardware::SetOfferedModes(std::vector<DisplayMode> modes) {
  std::lock_guard lock(state().mutex);
  state().offered = std::move(modes);
}

// A refresh rate of 0 asks for no particular rate and matches on size and depth alone.
bool DisplayHardware::Offers(const DisplayMode& mode) {
  for (const DisplayMode& offered : OfferedModes()) {
    if (offered.width == mode.width && offered.height == mode.height && offered.bitsPerPixel == mode.bitsPerPixel &&
        (mode.refreshRate == 0 || mode.refreshRate == offered.refreshRate))
      return true;
  }
  return false;
}

void DisplayHardware::SetPrimaryBusy(bool busy) { state().primaryBusy = busy; }
bool DisplayHardware::PrimaryBusy() noexcept { return state().primaryBusy; }
void DisplayHardware::SetBlitterBusy(bool busy) { state().blitterBusy = busy; }
bool DisplayHardware::BlitterBusy() noexcept { return state().blitterBusy; }

}  // namespace Orvane::System::Display
