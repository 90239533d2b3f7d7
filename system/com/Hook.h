#pragma once
// The one place where the counted objects and the platform functions report
// to test instrumentation. A game installs no observer: each report then
// costs one atomic load. The test instrumentation (testing/) installs one
// and keeps its ledger, trace and fault plan behind it.
#include <functional>
#include <string>
#include <string_view>

#include "base/Export.h"
#include "base/Unknown.h"

namespace Orvane::System::Com {

class ObjectBase;

class Observer {
 public:
  // An object made while the observer was installed.
  virtual void Track(ObjectBase& object) = 0;
  // An object released for good: the observer frees it now, or keeps it
  // (inert) so that a later extra Release is reported, not a crash.
  virtual void Retire(ObjectBase& object) noexcept = 0;
  // An object being destroyed.
  virtual void Forget(ObjectBase& object) noexcept = 0;
  virtual void ReportProblem(std::string_view problem, std::string_view name) noexcept = 0;
  // Counts one call of `method`; answers the status planned for it, or S_OK.
  virtual HRESULT Consult(std::string_view method) = 0;
  virtual void Record(std::string method, std::string arguments, HRESULT result) = 0;
  virtual bool RecordsReleases() const noexcept = 0;

 protected:
  ~Observer() = default;
};

class ORVANE_API Hook {
 public:
  static void Install(Observer* observer) noexcept;
  // The installed observer; null when none is, or on a quiet thread.
  static Observer* Active() noexcept;
  // The installed observer whatever the thread.
  static Observer* Installed() noexcept;

  // Calls made on a quiet thread are neither traced nor counted by the fault
  // plan: for the system layer's own threads (a synthesizer's render thread),
  // whose calls would otherwise mix with those a test makes and expects.
  static void SetThreadQuiet(bool quiet) noexcept;
  static bool ThreadQuiet() noexcept;

  // What puts the simulated hardware back to its defaults. Subsystems add
  // theirs; the instrumentation runs them all at each reset.
  static void OnReset(std::function<void()> restore);
  static void RunResetHooks();

  // For platform functions (no object): the status planned for the call,
  // S_OK without an observer; and the call's record in the trace.
  static HRESULT Planned(const char* function) noexcept;
  static void Record(const char* function, std::string arguments, HRESULT result) noexcept;

  // Notes, for the calling thread, that `call` just answered the failure
  // `code` (GetErrorSource tells it), whether or not an observer watches.
  static void NoteFailure(const char* call, HRESULT code) noexcept;
};

}  // namespace Orvane::System::Com
