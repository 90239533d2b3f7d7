/*
 * Passes reports to one process-wide observer, unless the calling thread is quiet. Planned and
 * Record both go through Active and swallow what the observer throws, since they are noexcept. The
 * reset hooks are a separate list under its own mutex.
 */
#include "system/com/Hook.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace Orvane::System::Com {

namespace {

// Not owned: the observer must outlive any call that may already have loaded the pointer.
std::atomic<Observer*> installed{nullptr};
thread_local bool threadQuiet = false;

struct ResetHooks {
  std::mutex mutex;
  std::vector<std::function<void()>> hooks;
};
// Never destroyed: objects released during static destruction may still ask.
ResetHooks& resetHooks() {
  static auto* hooks = new ResetHooks;
  return *hooks;
}

}  // namespace

// The release store pairs with the acquire load in Installed, so a thread that sees the pointer
// also sees the observer's construction.
void Hook::Install(Observer* observer) noexcept { installed.store(observer, std::memory_order_release); }

Observer* Hook::Installed() noexcept { return installed.load(std::memory_order_acquire); }

Observer* Hook::Active() noexcept { return threadQuiet ? nullptr : Installed(); }

void Hook::SetThreadQuiet(bool quiet) noexcept { threadQuiet = quiet; }
bool Hook::ThreadQuiet() noexcept { return threadQuiet; }

void Hook::OnReset(std::function<void()> restore) {
  std::lock_guard lock(resetHooks().mutex);
  // Entries are never removed, so whatever restore captures must stay valid for as long as resets
  // can run.
  resetHooks().hooks.push_back(std::move(restore));
}

void Hook::RunResetHooks() {
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(resetHooks().mutex);
    // Copied so that the hooks run without the lock: one that calls OnReset would otherwise lock
    // the mutex twice. What it adds first runs at the next reset.
    hooks = resetHooks().hooks;
  }
  for (auto& hook : hooks) hook();
}

HRESULT Hook::Planned(const char* function) noexcept {
  Observer* observer = Active();
  if (!observer) return S_OK;
  try {
    return observer->Consult(function);
  } catch (...) {
    // An observer that throws counts as having no fault planned, so the call goes ahead.
    return S_OK;
  }
}

void Hook::Record(const char* function, std::string arguments, HRESULT result) noexcept {
  Observer* observer = Active();
  if (!observer) return;
  try {
    observer->Record(function, std::move(arguments), result);
  } catch (...) {
  }
}

}  // namespace Orvane::System::Com
