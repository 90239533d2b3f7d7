#pragma once
// The window system's table of live windows: handles (opaque, never reused,
// so a stale one is recognised rather than followed), SDL window ids, the
// stacking order of top-level windows and the keyboard focus.
#include <cstdint>
#include <vector>

#include "base/WinTypes.h"

namespace Orvane::System::Window {

class Window;

class WindowRegistry {
 public:
  // Enters a window and gives it a fresh handle.
  static HWND Add(Window* window);
  // Forgets the window; its handle becomes stale and loses the focus.
  static void Remove(HWND handle) noexcept;
  static Window* Find(HWND handle) noexcept;

  static void SetSdlId(HWND handle, std::uint32_t sdlId) noexcept;
  static Window* FindBySdlId(std::uint32_t sdlId) noexcept;

  // Top-level windows from the bottom of the stack to the top.
  static std::vector<Window*> Stack();
  static void Raise(HWND handle) noexcept;

  // The window with the keyboard focus, or null.
  static HWND Focused() noexcept;
  static void SetFocused(HWND handle) noexcept;
  // The focus as a desktop without a real one gives it: to the highest
  // shown top-level window.
  static void FocusTopmostShown() noexcept;
};

}  // namespace Orvane::System::Window
