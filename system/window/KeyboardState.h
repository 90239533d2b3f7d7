#pragma once
// Key state of the window system, fed from its key and mouse-button events;
// GetAsyncKeyState reads it.
union SDL_Event;

namespace Orvane::System::Window {

class KeyboardState {
 public:
  // Called by the event pump for every event it takes from SDL.
  static void Handle(const SDL_Event& event) noexcept;
};

}  // namespace Orvane::System::Window
