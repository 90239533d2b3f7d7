#pragma once
// A private X server for the tests that need a real display: Xvfb on a
// display number it picks itself (so parallel tests never meet), 24 bits
// deep. Starting it points DISPLAY at it for this process; stopping it puts
// DISPLAY back. Start it before anything brings up SDL video.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Orvane::Testing {

// A screen read back through the X server: 0x00RRGGBB, rows top first.
struct XScreenImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;

  std::uint32_t At(int x, int y) const { return rgb.at(static_cast<std::size_t>(y) * width + x); }
};

class Xvfb {
 public:
  // Throws std::runtime_error when the server does not come up.
  explicit Xvfb(int width = 1024, int height = 768);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // ":<number>"
  const std::string& Display() const noexcept { return display_; }

  // The root window's pixels, as the X server holds them (read with xwd).
  XScreenImage ReadScreen() const;

  // One server for the whole test program, started on first use and
  // stopped when the program exits.
  static Xvfb& ForProcess();

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string previousDisplay_;
  bool hadDisplay_ = false;
};

}  // namespace Orvane::Testing
