#pragma once
// Frames on their way to the screen. Pixels written into a window's client
// area are handed to SDL on the host's thread: at the next event pump, or
// sooner when someone waits for them. Until then the presentation is in
// flight, and whoever wrote the pixels can ask whether its ticket is done.
#include <cstdint>

namespace Orvane::System::Window {

class Presentation {
 public:
  // A ticket for pixels just written (Window::Invalidate issues them).
  static std::uint64_t Issue() noexcept;
  // True once every presentation up to `ticket` has reached SDL.
  static bool IsComplete(std::uint64_t ticket) noexcept;
  // Hands every window's new pixels to SDL now (host's thread only).
  static void CompleteAll();
};

}  // namespace Orvane::System::Window
