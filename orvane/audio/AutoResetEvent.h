#pragma once
// A signal that one waiter consumes: Set() raises it, a Wait() that sees it
// lowers it again. It hands a stop request from the host's thread to a
// worker thread. For the library's own use.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Orvane {

class AutoResetEvent {
 public:
  void Set();
  // True when the event was (or became) signalled within `timeout`; the
  // signal is consumed. A zero timeout only tests.
  bool Wait(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_ = false;
};

}  // namespace Orvane
