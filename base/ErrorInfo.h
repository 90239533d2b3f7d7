#pragma once
// What the platform tells about a failure it answered: the status's name,
// and the call that answered it. Each entry point that fails notes its name
// for the calling thread, as the platform's error objects do, so that the
// code turning a status into an exception can say where it came from.
// Implemented in system/com (StatusNames.cpp).
#include "base/WinTypes.h"

namespace Orvane {

// The symbolic name of a failure status, in the spelling of the interface
// family of `source` (DDERR_ for DirectDraw, DSERR_ for DirectSound...) when
// one has that code; null for a status the platform does not know.
const char* GetErrorName(HRESULT code, const char* source) noexcept;

// The call ("IDirectDrawSurface7::Blt") that last answered `code` on this
// thread; null when the last failure here was another status or none.
const char* GetErrorSource(HRESULT code) noexcept;

}  // namespace Orvane
