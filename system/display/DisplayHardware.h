#pragma once
// What the simulated display hardware offers, with switches for tests: the
// display modes SetDisplayMode accepts, and a blitter that stays busy.
// The instrumentation's reset puts every switch back to its default.
#include <vector>

#include "system/display/DisplayMode.h"

namespace Orvane::System::Display {

class DisplayHardware {
 public:
  // The modes a full-screen display can be set to. By default the common
  // sizes that fit the desktop (and the desktop's own), at 16 and 32 bits
  // per pixel, 60 Hz.
  static std::vector<DisplayMode> OfferedModes();
  static void SetOfferedModes(std::vector<DisplayMode> modes);
  static bool Offers(const DisplayMode& mode);

  // While set, every primary surface has a presentation in flight: no-wait
  // blits to it answer DDERR_WASSTILLDRAWING and GetBltStatus reports it;
  // a waiting blit goes through.
  static void SetPrimaryBusy(bool busy);
  static bool PrimaryBusy() noexcept;
  // The same for every surface.
  static void SetBlitterBusy(bool busy);
  static bool BlitterBusy() noexcept;
};

}  // namespace Orvane::System::Display
