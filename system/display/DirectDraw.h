#pragma once
// The DirectDraw object: the display's cooperative level and mode, and the
// maker of surfaces and clippers. It answers QueryInterface(IID_IDirect3D7)
// with the display's 3-D side.
//
// Normal level draws into windows on the desktop. Full-screen exclusive
// level puts the window given full-screen; SetDisplayMode then sets the
// mode its primary surface has (the window shows it over the whole screen).
#include "orvane/graphics/platform/DirectDraw7.h"
#include "base/ComPtr.h"
#include "system/com/ObjectBase.h"

namespace Orvane::System::Display {

class Surface;

class DirectDraw final : public Com::ComObject<IDirectDraw7> {
 public:
  DirectDraw() : ComObject("DirectDraw") {}

  HRESULT CreateClipper(DWORD dwFlags, IDirectDrawClipper** lplpDDClipper, IUnknown* pUnkOuter) override;
  HRESULT CreateSurface(DDSURFACEDESC2* lpDDSurfaceDesc2, IDirectDrawSurface7** lplpDDSurface,
                        IUnknown* pUnkOuter) override;
  HRESULT GetDisplayMode(DDSURFACEDESC2* lpDDSurfaceDesc2) override;
  HRESULT Initialize(GUID* lpGUID) override;
  HRESULT RestoreDisplayMode() override;
  HRESULT SetCooperativeLevel(HWND hWnd, DWORD dwFlags) override;
  HRESULT SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP, DWORD dwRefreshRate, DWORD dwFlags) override;
  HRESULT TestCooperativeLevel() override;
  HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* lpdddi, DWORD dwFlags) override;

  // The primary surface tells its maker when it goes.
  void PrimaryReleased(Surface* primary) noexcept;

 protected:
  HRESULT QueryOther(REFIID riid, void** ppv) override;

 private:
  void ReleaseResources() noexcept override;
  void RequireInitialized() const;
  void LeaveExclusive() noexcept;
  ComPtr<Surface> MakeSurface(const DDSURFACEDESC2& desc);

  bool initialized_ = false;
  bool levelSet_ = false;
  bool exclusive_ = false;
  HWND window_ = nullptr;
  Surface* primary_ = nullptr;  // not counted: the primary holds this object
};

}  // namespace Orvane::System::Display
