#pragma once
// The host's event loop, one turn at a time.
namespace Orvane {

class Application {
 public:
  // Processes every waiting window-system event (keys, focus, resizing,
  // closing) and presents what was drawn into windows since the last turn.
  static void DoEvents();
};

}  // namespace Orvane
