/*
 * Keeps one process-wide table, behind one mutex, that turns handles and SDL window ids into live
 * windows. Add() enters a window with SDL id 0 and SetSdlId() fills that in later; Remove() takes
 * the handle out of the map, the stack and the focus under one lock, so the three stay in step.
 * The table holds plain pointers and owns no window, so a window must be removed before it is
 * destroyed.
 */
#include "system/window/WindowRegistry.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "system/input/JoyCaptures.h"
#include "system/input/KeyboardState.h"
#include "system/window/Window.h"

namespace Orvane::System::Window {

namespace {

struct Entry {
  Window* window;
  std::uint32_t sdlId;
};

struct State {
  std::mutex mutex;
  std::uintptr_t nextHandle = 0x10000;
  std::map<std::uintptr_t, Entry> windows;
  // Each key here is also in windows; Stack() and FocusTopmostShown() rely on that when they call
  // at(), which throws for a missing key.
  std::vector<std::uintptr_t> stack;  // top-level handles, bottom first
  std::uintptr_t focused = 0;
};

// Made with the first window, when the joystick captures also learn to
// tell the registry's live windows from dead ones.
State& state() {
  static State* s = [] {
    Input::JoyCaptures::SetWindowCheck([](HWND handle) { return WindowRegistry::Find(handle) != nullptr; });
    return new State;
  }();
  return *s;
}

std::uintptr_t Key(HWND handle) noexcept { return reinterpret_cast<std::uintptr_t>(handle); }
HWND ToHandle(std::uintptr_t key) noexcept { return reinterpret_cast<HWND>(key); }

}  // namespace

HWND WindowRegistry::Add(Window* window) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Handles step by 16 so that they look like the aligned addresses they
  // stand for, and are never handed out twice.
  std::uintptr_t key = s.nextHandle;
  s.nextHandle += 16;
  s.windows.emplace(key, Entry{window, 0});
  // IsTopLevel() is asked here, so the window's parent and child flag must be set before Add().
  if (window->IsTopLevel()) s.stack.push_back(key);
  return ToHandle(key);
}

void WindowRegistry::Remove(HWND handle) noexcept {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.windows.erase(Key(handle));
  std::erase(s.stack, Key(handle));
  if (s.focused == Key(handle)) s.focused = 0;
}

Window* WindowRegistry::Find(HWND handle) noexcept {
  State& s = state();
  std::lock_guard lock(s.mutex);
  auto found = s.windows.find(Key(handle));
  return found == s.windows.end() ? nullptr : found->second.window;
}

void WindowRegistry::SetSdlId(HWND handle, std::uint32_t sdlId) noexcept {
  State& s = state();
  std::lock_guard lock(s.mutex);
  auto found = s.windows.find(Key(handle));
  if (found != s.windows.end()) found->second.sdlId = sdlId;
}

Window* WindowRegistry::FindBySdlId(std::uint32_t sdlId) noexcept {
  // Windows whose SDL id is not set yet hold 0, so a search for 0 would return one of them.
  if (sdlId == 0) return nullptr;
  State& s = state();
  std::lock_guard lock(s.mutex);
  for (auto& [key, entry] : s.windows)
    if (entry.sdlId == sdlId) return entry.window;
  return nullptr;
}

std::vector<Window*> WindowRegistry::Stack() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  std::vector<Window*> out;
  out.reserve(s.stack.size());
  for (std::uintptr_t key : s.stack) out.push_back(s.windows.at(key).window);
  return out;
}

void WindowRegistry::Raise(HWND handle) noexcept {
  State& s = state();
  std::lock_guard lock(s.mutex);
  auto found = std::find(s.stack.begin(), s.stack.end(), Key(handle));
  // Children and stale handles are not in the stack and change nothing; raising A in A, B, C gives
  // B, C, A.
  if (found == s.stack.end()) return;
  s.stack.erase(found);
  s.stack.push_back(Key(handle));
}

HWND WindowRegistry::Focused() noexcept {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return ToHandle(s.focused);
}

void WindowRegistry::SetFocused(HWND handle) noexcept {
  State& s = state();
  bool moved;
  {
    std::lock_guard lock(s.mutex);
    // A stale or null handle clears the focus instead of being stored.
    const std::uintptr_t next = s.windows.contains(Key(handle)) ? Key(handle) : 0;
    moved = next != s.focused;
    s.focused = next;
  }
  // Keys held in the window that lost the focus are up, as on a desktop.
  if (moved) Input::KeyboardState::ReleaseAll();
}

void WindowRegistry::FocusTopmostShown() noexcept {
  State& s = state();
  HWND topmost = nullptr;
  {
    std::lock_guard lock(s.mutex);
    for (auto it = s.stack.rbegin(); it != s.stack.rend(); ++it) {
      if (s.windows.at(*it).window->IsVisible()) {
        topmost = ToHandle(*it);
        break;
      }
    }
  }
  // SetFocused() takes the same non-recursive mutex, so the lock above has to end first; with no
  // visible window this clears the focus.
  SetFocused(topmost);
}

}  // namespace Orvane::System::Window
