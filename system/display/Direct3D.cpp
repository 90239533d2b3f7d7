/*
 * Creates 3-D devices for a DirectDraw object and hands out the interface that does so. References
 * run one way: a device holds its Direct3D object, which holds the DirectDraw object, so an owner
 * outlives what was made from it. Both creation paths end in CreateAndQuery, which turns
 * constructor exceptions into status codes.
 */
#include "system/display/Direct3D.h"

#include "system/display/Direct3DDevice.h"
#include "system/display/Direct3DFactory.h"
#include "system/display/TraceText.h"

namespace Orvane::System::Display {

Direct3D::Direct3D(ComPtr<IDirectDraw7> owner) : ComObject("Direct3D"), owner_(std::move(owner)) {}

// The owner is dropped here and not left to the destructor, since the memory may live on after the
// last Release.
void Direct3D::ReleaseResources() noexcept { owner_.Reset(); }

HRESULT Direct3D::CreateDevice(REFCLSID rclsid, IDirectDrawSurface7* lpDDS, IDirect3DDevice7** lplpD3DDevice) {
  return Entry(
      "IDirect3D7::CreateDevice", [&] { return Text(lpDDS); },
      [&] {
        if (!lplpD3DDevice) Com::Fail(DDERR_INVALIDPARAMS);
        *lplpD3DDevice = nullptr;
        // Every kind of device is the same software rasterizer.
        if (!(rclsid == IID_IDirect3DHALDevice || rclsid == IID_IDirect3DTnLHalDevice ||
              rclsid == IID_IDirect3DRGBDevice || rclsid == IID_IDirect3DRefDevice))
          Com::Fail(D3DERR_INVALID_DEVICE);
        // Called for its checks alone: an unsuitable surface throws before a device is built. The
        // device's constructor fetches the access again for itself.
        Direct3DDevice::RenderTargetAccess(lpDDS);
        return Com::CreateAndQuery<Direct3DDevice>(IID_IDirect3DDevice7, reinterpret_cast<void**>(lplpD3DDevice),
                                                  ComPtr<IDirect3D7>::Share(this), rclsid,
                                                  ComPtr<IDirectDrawSurface7>::Share(lpDDS));
      });
}

HRESULT Direct3D::EvictManagedTextures() {
  // Managed textures live in memory the device reads directly.
  return Entry("IDirect3D7::EvictManagedTextures", [] { return D3D_OK; });
}

HRESULT CreateDirect3D(IDirectDraw7* owner, REFIID riid, void** ppv) noexcept {
  if (!owner) return E_POINTER;
  return Com::CreateAndQuery<Direct3D>(riid, ppv, ComPtr<IDirectDraw7>::Share(owner));
}

}  // namespace Orvane::System::Display
