/*
 * Holds a list of distinct catch-up functions and calls them in order of registration.
 */
#include "system/sound/BufferProducers.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Orvane::System::Sound {

namespace {
struct Registry {
  std::mutex mutex;
  std::vector<BufferProducers::CatchUp> kinds;
};
Registry& registry() {
  static auto* r = new Registry;
  return *r;
}
}  // namespace

void BufferProducers::Register(CatchUp catchUp) {
  std::lock_guard lock(registry().mutex);
  if (std::find(registry().kinds.begin(), registry().kinds.end(), catchUp) == registry().kinds.end())
    registry().kinds.push_back(catchUp);
}

void BufferProducers::CatchUpAll() {
  std::vector<CatchUp> kinds;
  {
    // The functions run on a copy with the lock released, so one that waits for long, or registers
    // another, does not block the registry. Additions made meanwhile are called next time.
    std::lock_guard lock(registry().mutex);
    kinds = registry().kinds;
  }
  for (CatchUp catchUp : kinds) catchUp();
}

}  // namespace Orvane::System::Sound
