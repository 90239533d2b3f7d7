/*
 * Makes an object by looking its CLSID up in the caller's table. CreateInstance first asks Hook
 * for a planned status, runs Create only if there is none, then records the final status either
 * way.
 */
#include "system/com/ClassTable.h"

#include "system/com/Hook.h"

namespace Orvane::System::Com {

namespace {

HRESULT Create(std::span<const ClassEntry> classes, REFCLSID rclsid, IUnknown* outer, DWORD context, REFIID riid,
               void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  // A context asking only for a local server finds nothing, even for a class in the table.
  if ((context & CLSCTX_INPROC) == 0) return REGDB_E_CLASSNOTREG;
  for (const ClassEntry& entry : classes)
    if (entry.clsid == rclsid) return entry.create(riid, ppv);
  return REGDB_E_CLASSNOTREG;
}

}  // namespace

HRESULT CreateInstance(std::span<const ClassEntry> classes, REFCLSID rclsid, IUnknown* outer, DWORD context,
                       REFIID riid, void** ppv) noexcept {
  constexpr const char* kFunction = "CoCreateInstance";
  HRESULT hr = Hook::Planned(kFunction);
  // A planned status other than S_OK, even a success code such as S_FALSE, replaces the creation,
  // and the caller gets a null pointer.
  if (hr == S_OK) {
    hr = Create(classes, rclsid, outer, context, riid, ppv);
  } else if (ppv) {
    *ppv = nullptr;
  }
  Hook::Record(kFunction, {}, hr);
  if (FAILED(hr)) Hook::NoteFailure(kFunction, hr);
  return hr;
}

}  // namespace Orvane::System::Com
