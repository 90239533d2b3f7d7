#pragma once
// SDL's video subsystem, brought up once, on first use, by the thread that
// becomes the host's thread: every later call into SDL video must come from
// it. Without a display (no DISPLAY or WAYLAND_DISPLAY, and no driver asked
// for in SDL_VIDEODRIVER) SDL's off-screen driver is used.
#include <string>

namespace Orvane::System::Window {

class VideoSystem {
 public:
  // Initialises SDL video if it is not yet; throws std::runtime_error when
  // no driver can be started.
  static void Ensure();
  static bool IsInitialized() noexcept;

  // The SDL video driver in use ("x11", "wayland", "offscreen"...).
  static std::string DriverName();
  // True for drivers without a real screen or keyboard focus.
  static bool IsHeadless();

  // True on the thread that initialised SDL video (and before that, on any).
  static bool OnHostThread() noexcept;
  // Throws std::logic_error when called from another thread than the host's.
  static void RequireHostThread(const char* operation);

  // The desktop's size in pixels.
  static int DesktopWidth();
  static int DesktopHeight();
};

}  // namespace Orvane::System::Window
