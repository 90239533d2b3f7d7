#pragma once
// The window system's event loop, one turn at a time: takes every pending
// SDL event, hands each to the key state, follows focus, size, exposure and
// close requests of our windows, then presents what was drawn.
namespace Orvane::System::Window {

class EventPump {
 public:
  // Processes the events that are waiting and returns (host's thread only).
  static void Pump();
};

}  // namespace Orvane::System::Window
