#pragma once
// The Direct3D 7 side of a DirectDraw object: DirectDraw answers
// QueryInterface(IID_IDirect3D7) with an object made here.
#include "base/Unknown.h"

namespace Orvane {
struct IDirectDraw7;
}

namespace Orvane::System::Display {

// Makes the IDirect3D7 of `owner` (which it keeps counted) and answers riid.
HRESULT CreateDirect3D(IDirectDraw7* owner, REFIID riid, void** ppv) noexcept;

}  // namespace Orvane::System::Display
