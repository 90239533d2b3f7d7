#pragma once
// Test instrumentation for the counted objects of the system layer: a ledger
// of objects and their counts, a trace of calls, a fault plan, and one reset
// between test cases. It watches through the system layer's hook; a game
// that does not link it pays one atomic load per call.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/Export.h"
#include "base/Unknown.h"

namespace Orvane::System::Com {

class ObjectBase;

class ORVANE_API Instrumentation {
 public:
  // Turns the ledger, the trace and the fault plan on or off. While on,
  // objects whose count reaches zero are kept (inert) until Reset(), so an
  // extra Release is reported instead of touching freed memory.
  static void Enable(bool on) noexcept;
  static bool Enabled() noexcept;

  // Forgets the trace, the fault plan, the call counts and the reported
  // problems, frees the inert objects, and runs every reset hook (which put
  // the simulated hardware back to its defaults).
  static void Reset();

  // Adds to what Reset() restores.
  static void OnReset(std::function<void()> hook);
};

struct ObjectRecord {
  const ObjectBase* object;
  std::string className;
  ULONG refs;
  bool released;
};

class ORVANE_API Ledger {
 public:
  static std::vector<ObjectRecord> Objects();
  // Objects not yet released, of one class (by its ledger name) or of all.
  static std::size_t LiveCount(std::string_view className = {});
  // The count of the object behind an interface; 0 once released.
  static ULONG RefCount(IUnknown* object);
  static bool IsReleased(IUnknown* object);
  // Extra releases and calls on released objects, in the order they happened.
  static std::vector<std::string> Problems();

  // Records "<problem>: <name>".
  static void ReportProblem(std::string_view problem, std::string_view name) noexcept;
};

struct CallRecord {
  std::string method;
  std::string arguments;
  HRESULT result;
};

class ORVANE_API Trace {
 public:
  static std::vector<CallRecord> Calls();
  // Just the method names, in call order, optionally only those starting
  // with a prefix ("IDirect3DDevice7::").
  static std::vector<std::string> Methods(std::string_view prefix = {});
  static void Clear();
  static void Record(CallRecord record);
  // While on, every Release is traced too, as "<ledger class name>::Release"
  // with the count left, so a test can see the order of releases. Reset()
  // turns it off.
  static void RecordReleases(bool on) noexcept;
  static bool RecordsReleases() noexcept;
};

class ORVANE_API FaultPlan {
 public:
  // The nth call (1-based, counted from now) of `method`, spelled
  // "Interface::Method", answers `code` without running.
  static void Fail(std::string method, unsigned nth, HRESULT code);
  // Calls of `method` since the last Reset().
  static unsigned CallCount(std::string_view method);
  // Counts one call of `method`; gives the planned failure, or S_OK.
  static HRESULT Consult(std::string_view method);
};

}  // namespace Orvane::System::Com
