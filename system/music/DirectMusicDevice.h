/*
 * Keeps one thing between calls, the DirectSound object, which SetDirectSound stores, CreatePort
 * hands to synthesizer ports and ReleaseResources lets go.
 */
#pragma once
// The DirectMusic object (CLSID_DirectMusic): lists the ports of
// PortCatalog and creates them.
#include "orvane/audio/platform/DirectMusic.h"
#include "base/ComPtr.h"
#include "system/com/ObjectBase.h"

namespace Orvane::System::Music {

class DirectMusicDevice final : public Com::ComObject<IDirectMusic> {
 public:
  DirectMusicDevice();

  HRESULT EnumPort(DWORD dwIndex, DMUS_PORTCAPS* pPortCaps) override;
  HRESULT CreatePort(REFCLSID rclsidPort, DMUS_PORTPARAMS* pPortParams, IDirectMusicPort** ppPort,
                     IUnknown* pUnkOuter) override;
  HRESULT GetDefaultPort(GUID* pguidPort) override;
  HRESULT SetDirectSound(IDirectSound* pDirectSound, HWND hWnd) override;

 private:
  void ReleaseResources() noexcept override;

  // Empty until SetDirectSound is called; synthesizer ports created before then are given the
  // empty pointer.
  ComPtr<IDirectSound> directSound_;
};

}  // namespace Orvane::System::Music
