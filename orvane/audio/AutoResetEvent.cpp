/*
 * Keeps the signal in one mutex-guarded flag, so a Set() before any Wait() is remembered and
 * repeated ones merge.
 */
#include "orvane/audio/AutoResetEvent.h"

namespace Orvane {

void AutoResetEvent::Set() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  changed_.notify_one();
}

bool AutoResetEvent::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [this] { return signalled_; })) return false;
  signalled_ = false;
  return true;
}

}  // namespace Orvane
