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
};

}  // namespace Orvane
