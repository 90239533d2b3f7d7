#pragma once
// What the 3-D device reports it can do, with a switch for tests that
// withholds texture operations (as a device without them would): the caps
// then lack them and draws that use them are refused.
// The instrumentation's reset puts the switch back.
#include "orvane/graphics/platform/Direct3D7.h"

namespace Orvane::System::Display {

class Direct3DCaps {
 public:
  // D3DTEXOPCAPS_* bits of the operations the device offers now.
  static DWORD TextureOpCaps() noexcept;
  // Removes these D3DTEXOPCAPS_* bits from what the device offers.
  static void WithholdTextureOps(DWORD ops);

  // The whole description, for IDirect3DDevice7::GetCaps.
  static D3DDEVICEDESC7 Describe(const GUID& deviceGuid) noexcept;
};

}  // namespace Orvane::System::Display
