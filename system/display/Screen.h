#pragma once
// The one screen behind every DirectDraw object: its current display mode,
// which DirectDraw object (if any) holds it in exclusive mode and on which
// window, and a generation number that changes with every mode change (a
// primary surface made in another generation is lost).
#include <cstdint>

#include "base/WinTypes.h"
#include "system/display/DisplayMode.h"

namespace Orvane::System::Display {

class Screen {
 public:
  // The desktop's mode: its size at 32 bits per pixel.
  static DisplayMode DesktopMode();
  // The desktop's, unless the exclusive owner set another.
  static DisplayMode CurrentMode();
  static std::uint64_t Generation() noexcept;

  // Exclusive mode for `owner` on `window`; false if another owner has it.
  static bool AcquireExclusive(const void* owner, HWND window);
  // Gives exclusive mode up (and the mode with it); does nothing for a
  // caller that does not hold it.
  static void ReleaseExclusive(const void* owner);
  static bool IsExclusiveOwner(const void* owner) noexcept;
  static HWND ExclusiveWindow() noexcept;

  // Sets the owner's mode (the caller checked it is offered).
  static void SetMode(const void* owner, const DisplayMode& mode);
  // Back to the desktop's mode.
  static void RestoreMode(const void* owner);
  static bool ModeChanged() noexcept;
};

}  // namespace Orvane::System::Display
