#pragma once
// The counted-interface root and in-process object creation.
// Implemented in system/com (the object kit) and system/PlatformClasses.cpp
// (CoCreateInstance and its class table).
#include "base/Guid.h"

namespace Orvane {

inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Every platform interface derives from IUnknown. An interface names its own
// identifier as `Iid`, so that typed helpers can ask for it.
struct IUnknown {
  static constexpr const IID& Iid = IID_IUnknown;
  virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;

// Creates an object of a registered class. Unknown classes answer
// REGDB_E_CLASSNOTREG; an outer object answers CLASS_E_NOAGGREGATION.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                         void** ppv);

}  // namespace Orvane
