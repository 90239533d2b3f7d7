#pragma once
// CoCreateInstance's class table. Each system subsystem registers the
// classes it implements from a static ClassRegistrar.
#include <functional>

#include "orvane/platform/Unknown.h"

namespace Orvane::System::Com {

// Makes an object of the class and answers the asked interface.
using ClassFactory = std::function<HRESULT(REFIID riid, void** ppv)>;

void RegisterClass(const CLSID& clsid, ClassFactory factory);

struct ClassRegistrar {
  ClassRegistrar(const CLSID& clsid, ClassFactory factory) { RegisterClass(clsid, std::move(factory)); }
};

}  // namespace Orvane::System::Com
