#pragma once
// The Direct3D 7 side of a DirectDraw object: it makes 3-D devices on the
// object's 3-D capable surfaces.
#include "orvane/graphics/platform/Direct3D7.h"
#include "base/ComPtr.h"
#include "system/com/ObjectBase.h"

namespace Orvane::System::Display {

class Direct3D final : public Com::ComObject<IDirect3D7> {
 public:
  explicit Direct3D(ComPtr<IDirectDraw7> owner);

  HRESULT CreateDevice(REFCLSID rclsid, IDirectDrawSurface7* lpDDS, IDirect3DDevice7** lplpD3DDevice) override;
  HRESULT EvictManagedTextures() override;

 private:
  void ReleaseResources() noexcept override;

  ComPtr<IDirectDraw7> owner_;
};

}  // namespace Orvane::System::Display
