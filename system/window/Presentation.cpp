#include "system/window/Presentation.h"

#include <atomic>

#include "system/window/VideoSystem.h"
#include "system/window/Window.h"
#include "system/window/WindowRegistry.h"

namespace Orvane::System::Window {

namespace {
std::atomic<std::uint64_t> issued{0};
std::atomic<std::uint64_t> completed{0};
}  // namespace

std::uint64_t Presentation::Issue() noexcept { return issued.fetch_add(1, std::memory_order_acq_rel) + 1; }

bool Presentation::IsComplete(std::uint64_t ticket) noexcept {
  return ticket <= completed.load(std::memory_order_acquire);
}

void Presentation::CompleteAll() {
  VideoSystem::RequireHostThread("Presentation::CompleteAll");
  // Tickets issued from here on may belong to pixels pushed below or later;
  // only those issued before the push are known to be done.
  const std::uint64_t upTo = issued.load(std::memory_order_acquire);
  for (Window* window : WindowRegistry::Stack())
    if (window->HasPending()) window->PushPending();
  std::uint64_t current = completed.load(std::memory_order_acquire);
  while (current < upTo && !completed.compare_exchange_weak(current, upTo, std::memory_order_acq_rel)) {
  }
}

}  // namespace Orvane::System::Window
