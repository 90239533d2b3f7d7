/*
 * Stores the window handle a clipper is bound to, checks it when it is set and hands it back on
 * request. The methods run inside Entry, so a Fail in a body becomes the returned status.
 */
#include "system/display/Clipper.h"

#include "system/display/TraceText.h"
#include "system/window/Window.h"

namespace Orvane::System::Display {

HRESULT Clipper::GetHWnd(HWND* lphWnd) {
  return Entry("IDirectDrawClipper::GetHWnd", [&] {
    if (!lphWnd) Com::Fail(DDERR_INVALIDPARAMS);
    *lphWnd = window_;
    return window_ ? DD_OK : DDERR_NOHWND;
  });
}

HRESULT Clipper::Initialize(IDirectDraw7*, DWORD) {
  // Clippers come from IDirectDraw7::CreateClipper, ready for use.
  return Entry("IDirectDrawClipper::Initialize", [&] { return DDERR_ALREADYINITIALIZED; });
}

HRESULT Clipper::SetHWnd(DWORD dwFlags, HWND hWnd) {
  return Entry(
      "IDirectDrawClipper::SetHWnd", [&] { return "flags=" + Hex(dwFlags) + " hwnd=" + Text(hWnd); },
      [&] {
        if (dwFlags != 0) Com::Fail(DDERR_INVALIDPARAMS);
        // A null handle is accepted and unbinds the clipper; a refused one leaves the earlier
        // binding in place.
        if (hWnd && !Window::Window::FromHandle(hWnd)) Com::Fail(DDERR_INVALIDPARAMS);
        window_ = hWnd;
        return DD_OK;
      });
}

}  // namespace Orvane::System::Display
