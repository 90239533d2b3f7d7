#include "system/com/ClassTable.h"

#include <mutex>
#include <utility>
#include <vector>

#include "system/com/Instrumentation.h"

namespace Orvane::System::Com {

namespace {
struct Table {
  std::mutex mutex;
  std::vector<std::pair<CLSID, ClassFactory>> classes;
};
Table& table() {
  static Table* t = new Table;
  return *t;
}

HRESULT Create(REFCLSID rclsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  if ((context & CLSCTX_INPROC) == 0) return REGDB_E_CLASSNOTREG;
  ClassFactory factory;
  {
    std::lock_guard lock(table().mutex);
    for (auto& [clsid, f] : table().classes)
      if (clsid == rclsid) factory = f;
  }
  if (!factory) return REGDB_E_CLASSNOTREG;
  try {
    return factory(riid, ppv);
  } catch (...) {
    return E_FAIL;
  }
}
}  // namespace

void RegisterClass(const CLSID& clsid, ClassFactory factory) {
  std::lock_guard lock(table().mutex);
  table().classes.emplace_back(clsid, std::move(factory));
}

}  // namespace Orvane::System::Com

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv) {
  using namespace Orvane::System::Com;
  if (!Instrumentation::Enabled()) return Create(rclsid, pUnkOuter, dwClsContext, riid, ppv);
  HRESULT hr = FaultPlan::Consult("CoCreateInstance");
  if (hr == S_OK) {
    hr = Create(rclsid, pUnkOuter, dwClsContext, riid, ppv);
  } else if (ppv) {
    *ppv = nullptr;
  }
  Trace::Record({"CoCreateInstance", {}, hr});
  return hr;
}
