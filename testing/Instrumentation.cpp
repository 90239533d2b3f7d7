#include "testing/Instrumentation.h"

#include <algorithm>
#include <atomic>
#include <map>

#include "system/com/Hook.h"
#include "system/com/ObjectBase.h"

namespace Orvane::System::Com {

namespace {

std::atomic<bool> recordReleases{false};

struct Planned {
  std::string method;
  unsigned atCall;
  HRESULT code;
};

// All instrumentation state, behind one lock. Never destroyed, so objects
// released during static destruction still find it.
struct State {
  std::mutex mutex;
  // Every object made while on, in the order made, until the next Reset().
  std::vector<ObjectBase*> objects;
  // Those of them released for good and handed over by Retire(): only these
  // may Reset() free. One still in its final Release (on another thread)
  // frees itself once it finds itself forgotten.
  std::vector<ObjectBase*> retired;
  std::vector<std::string> problems;
  std::vector<CallRecord> calls;
  std::map<std::string, unsigned, std::less<>> callCounts;
  std::vector<Planned> planned;
};

State& state() {
  static State* s = new State;
  return *s;
}

// What the system layer's hook reports to: the ledger, the trace and the
// fault plan below.
class Bookkeeper final : public Observer {
 public:
  void Track(ObjectBase& object) override {
    std::lock_guard lock(state().mutex);
    state().objects.push_back(&object);
  }

  // Kept until Reset() if watched, freed at once otherwise.
  void Retire(ObjectBase& object) noexcept override {
    bool watched = false;
    try {
      std::lock_guard lock(state().mutex);
      auto& objects = state().objects;
      watched = std::find(objects.begin(), objects.end(), &object) != objects.end();
      if (watched) state().retired.push_back(&object);
    } catch (...) {
      watched = false;
    }
    // Made before instrumentation was on, or forgotten by a Reset(): nothing
    // will free it later, so free it now.
    if (!watched) delete &object;
  }

  void Forget(ObjectBase& object) noexcept override {
    try {
      std::lock_guard lock(state().mutex);
      std::erase(state().objects, &object);
      std::erase(state().retired, &object);
    } catch (...) {
    }
  }

  void ReportProblem(std::string_view problem, std::string_view name) noexcept override {
    Ledger::ReportProblem(problem, name);
  }
  HRESULT Consult(std::string_view method) override { return FaultPlan::Consult(method); }
  void Record(std::string method, std::string arguments, HRESULT result) override {
    Trace::Record({std::move(method), std::move(arguments), result});
  }
  bool RecordsReleases() const noexcept override { return Trace::RecordsReleases(); }
};

// Never destroyed: objects keep a pointer to the observer that tracks them.
Bookkeeper& bookkeeper() {
  static auto* b = new Bookkeeper;
  return *b;
}

}  // namespace

void Instrumentation::Enable(bool on) noexcept { Hook::Install(on ? &bookkeeper() : nullptr); }
bool Instrumentation::Enabled() noexcept { return Hook::Installed() != nullptr; }
void Instrumentation::OnReset(std::function<void()> hook) { Hook::OnReset(std::move(hook)); }

void Instrumentation::Reset() {
  std::vector<ObjectBase*> retired;
  {
    std::lock_guard lock(state().mutex);
    retired.swap(state().retired);
    // Objects still counted stay alive but are no longer watched.
    state().objects.clear();
    state().problems.clear();
    state().calls.clear();
    state().callCounts.clear();
    state().planned.clear();
  }
  recordReleases.store(false, std::memory_order_relaxed);
  for (ObjectBase* o : retired) delete o;
  Hook::RunResetHooks();
}

std::vector<ObjectRecord> Ledger::Objects() {
  std::lock_guard lock(state().mutex);
  std::vector<ObjectRecord> out;
  for (ObjectBase* o : state().objects)
    out.push_back({o, o->ClassName(), o->RefCount(), o->IsFinallyReleased()});
  return out;
}

std::size_t Ledger::LiveCount(std::string_view className) {
  std::lock_guard lock(state().mutex);
  return static_cast<std::size_t>(std::count_if(state().objects.begin(), state().objects.end(), [&](ObjectBase* o) {
    return !o->IsFinallyReleased() && (className.empty() || className == o->ClassName());
  }));
}

ULONG Ledger::RefCount(IUnknown* object) {
  auto* base = dynamic_cast<ObjectBase*>(object);
  return base ? base->RefCount() : 0;
}

bool Ledger::IsReleased(IUnknown* object) {
  auto* base = dynamic_cast<ObjectBase*>(object);
  return base && base->IsFinallyReleased();
}

std::vector<std::string> Ledger::Problems() {
  std::lock_guard lock(state().mutex);
  return state().problems;
}

void Ledger::ReportProblem(std::string_view problem, std::string_view name) noexcept {
  try {
    std::string text(problem);
    text += ": ";
    text += name;
    std::lock_guard lock(state().mutex);
    state().problems.push_back(std::move(text));
  } catch (...) {
  }
}

std::vector<CallRecord> Trace::Calls() {
  std::lock_guard lock(state().mutex);
  return state().calls;
}

std::vector<std::string> Trace::Methods(std::string_view prefix) {
  std::lock_guard lock(state().mutex);
  std::vector<std::string> out;
  for (const auto& c : state().calls)
    if (std::string_view(c.method).substr(0, prefix.size()) == prefix) out.push_back(c.method);
  return out;
}

void Trace::Clear() {
  std::lock_guard lock(state().mutex);
  state().calls.clear();
}

void Trace::Record(CallRecord record) {
  std::lock_guard lock(state().mutex);
  state().calls.push_back(std::move(record));
}

void Trace::RecordReleases(bool on) noexcept { recordReleases.store(on, std::memory_order_relaxed); }
bool Trace::RecordsReleases() noexcept { return recordReleases.load(std::memory_order_relaxed); }

void FaultPlan::Fail(std::string method, unsigned nth, HRESULT code) {
  std::lock_guard lock(state().mutex);
  unsigned already = 0;
  if (auto it = state().callCounts.find(method); it != state().callCounts.end()) already = it->second;
  state().planned.push_back({std::move(method), already + nth, code});
}

unsigned FaultPlan::CallCount(std::string_view method) {
  std::lock_guard lock(state().mutex);
  auto it = state().callCounts.find(method);
  return it == state().callCounts.end() ? 0 : it->second;
}

HRESULT FaultPlan::Consult(std::string_view method) {
  std::lock_guard lock(state().mutex);
  auto it = state().callCounts.find(method);
  if (it == state().callCounts.end()) it = state().callCounts.emplace(std::string(method), 0).first;
  unsigned call = ++it->second;
  for (const auto& p : state().planned)
    if (p.atCall == call && p.method == method) return p.code;
  return S_OK;
}

}  // namespace Orvane::System::Com
