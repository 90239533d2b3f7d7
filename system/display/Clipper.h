#pragma once
// A DirectDraw clipper: bound to a window, it limits blits to the primary
// surface it is set on to that window's visible client area.
#include "orvane/graphics/platform/DirectDraw7.h"
#include "system/com/ObjectBase.h"

namespace Orvane::System::Display {

class Clipper final : public Com::ComObject<IDirectDrawClipper> {
 public:
  Clipper() : ComObject("DirectDrawClipper") {}

  HRESULT GetHWnd(HWND* lphWnd) override;
  HRESULT Initialize(IDirectDraw7* lpDD, DWORD dwFlags) override;
  HRESULT SetHWnd(DWORD dwFlags, HWND hWnd) override;

  // The window set, or null. The handle may have gone stale since.
  HWND Window() const noexcept { return window_; }

 private:
  HWND window_ = nullptr;
};

}  // namespace Orvane::System::Display
