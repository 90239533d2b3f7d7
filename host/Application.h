#pragma once
// The host's event loop, one turn at a time.
#include "base/Export.h"

namespace Orvane {

class ORVANE_API Application {
 public:
  // Processes every waiting window-system event (keys, focus, resizing,
  // closing) and presents what was drawn into windows since the last turn.
  static void DoEvents();

  // True when there is no display to show windows on (SDL's off-screen
  // driver): windows keep their pixels but nobody sees them, and no key
  // reaches them but those a program sends itself.
  static bool IsHeadless();

  // How many threads draw each frame, the game's one included: by default
  // the processor's cores less one, at most 8, or what ORVANE_THREADS says;
  // 1 draws on the game's thread alone, 0 goes back to the default. The
  // pixels are the same for any count. A graphics device takes a new count
  // at its next BeginScene.
  static void SetDrawingThreads(int count) noexcept;
  static int DrawingThreads() noexcept;
};

}  // namespace Orvane
