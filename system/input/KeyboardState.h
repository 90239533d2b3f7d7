#pragma once
// Key state of the window system, fed from its key and mouse-button events;
// GetAsyncKeyState reads it. Indexed by virtual-key code: a key is down
// from its key-down event to its key-up event, and remembers a press until
// it is next asked for. When a window loses the keyboard focus every key
// and button is released, as the window sees no further events of keys
// held at that moment.
#include <cstdint>

union SDL_Event;

namespace Orvane::System::Input {

class KeyboardState {
 public:
  // Called by the event pump for every event it takes from SDL.
  static void Handle(const SDL_Event& event) noexcept;

  // The asynchronous state of one key (see GetAsyncKeyState): 0x8000 while
  // down, | 1 if pressed since the previous query of that key, which this
  // query clears. 0 for codes outside 0..255.
  static std::int16_t Query(int vk) noexcept;

  // Releases every key and button without reporting presses.
  static void ReleaseAll() noexcept;
};

}  // namespace Orvane::System::Input
