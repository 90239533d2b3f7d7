#pragma once
// CoCreateInstance's lookup: a table of the classes that can be made, each
// with the function that makes it and answers the asked interface.
#include <span>

#include "base/Unknown.h"

namespace Orvane::System::Com {

struct ClassEntry {
  CLSID clsid;
  HRESULT (*create)(REFIID riid, void** ppv);
};

// CoCreateInstance over `classes`: checks its arguments, consults the fault
// plan and records the call as "CoCreateInstance".
HRESULT CreateInstance(std::span<const ClassEntry> classes, REFCLSID rclsid, IUnknown* outer, DWORD context,
                       REFIID riid, void** ppv) noexcept;

}  // namespace Orvane::System::Com
