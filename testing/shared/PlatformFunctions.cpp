// The platform's free functions for tests linked with the shared library,
// which keeps them to itself: each calls the library's own through the one
// table it exports, so a test and the library share the same platform.
#include "system/PlatformFunctions.h"

namespace Orvane {

namespace {
const System::PlatformFunctionTable& Table() noexcept { return System::PlatformFunctions(); }
}  // namespace

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv) {
  return Table().coCreateInstance(rclsid, pUnkOuter, dwClsContext, riid, ppv);
}
HMMIO mmioOpenW(LPWSTR pszFileName, LPMMIOINFO pmmioinfo, DWORD fdwOpen) {
  return Table().openFile(pszFileName, pmmioinfo, fdwOpen);
}
LONG mmioRead(HMMIO hmmio, HPSTR pch, LONG cch) { return Table().readFile(hmmio, pch, cch); }
LONG mmioSeek(HMMIO hmmio, LONG lOffset, int iOrigin) { return Table().seekFile(hmmio, lOffset, iOrigin); }
MMRESULT mmioDescend(HMMIO hmmio, LPMMCKINFO pmmcki, const MMCKINFO* pmmckiParent, UINT fuDescend) {
  return Table().descendChunk(hmmio, pmmcki, pmmckiParent, fuDescend);
}
MMRESULT mmioAscend(HMMIO hmmio, LPMMCKINFO pmmcki, UINT fuAscend) { return Table().ascendChunk(hmmio, pmmcki, fuAscend); }
MMRESULT mmioClose(HMMIO hmmio, UINT fuClose) { return Table().closeFile(hmmio, fuClose); }
HRESULT WMCreateSyncReader(IUnknown* pUnkCert, DWORD dwRights, IWMSyncReader** ppSyncReader) {
  return Table().wmCreateSyncReader(pUnkCert, dwRights, ppSyncReader);
}
HRESULT WMCheckURLExtension(LPCWSTR pwszURL) { return Table().wmCheckURLExtension(pwszURL); }
UINT joyGetNumDevs() { return Table().joystickCount(); }
MMRESULT joyGetDevCapsW(UINT_PTR uJoyID, JOYCAPSW* pjc, UINT cbjc) { return Table().joystickCaps(uJoyID, pjc, cbjc); }
MMRESULT joyGetPosEx(UINT uJoyID, JOYINFOEX* pji) { return Table().joystickPosition(uJoyID, pji); }
MMRESULT joySetCapture(HWND hwnd, UINT uJoyID, UINT uPeriod, BOOL fChanged) {
  return Table().setJoystickCapture(hwnd, uJoyID, uPeriod, fChanged);
}
MMRESULT joyReleaseCapture(UINT uJoyID) { return Table().releaseJoystickCapture(uJoyID); }
SHORT GetAsyncKeyState(int vKey) { return Table().getAsyncKeyState(vKey); }
BOOL IsWindow(HWND hWnd) { return Table().isWindow(hWnd); }

}  // namespace Orvane
