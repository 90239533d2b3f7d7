/*
 * Stores the channel group count and active flag a program sets, checks them against the port's
 * description, and does nothing further with them.
 */
#include "system/music/ExternalPort.h"

#include <algorithm>

namespace Orvane::System::Music {

ExternalPort::ExternalPort(PortDescription description, DWORD channelGroups)
    : ComObject("ExternalPort"), description_(std::move(description)), channelGroups_(channelGroups) {}

HRESULT ExternalPort::GetCaps(DMUS_PORTCAPS* caps) {
  return Entry("IDirectMusicPort::GetCaps", [&] {
    if (!caps) Com::Fail(E_POINTER);
    if (caps->dwSize != sizeof(DMUS_PORTCAPS)) Com::Fail(E_INVALIDARG);
    *caps = description_.Caps();
    return S_OK;
  });
}

HRESULT ExternalPort::SetNumChannelGroups(DWORD groups) {
  return Entry("IDirectMusicPort::SetNumChannelGroups", [&] {
    // A description with 0 groups still allows 1, the same floor CreatePort applies. Here a count
    // out of range is refused, not clamped, and the old one stays.
    if (groups == 0 || groups > std::max<DWORD>(description_.maxChannelGroups, 1)) Com::Fail(E_INVALIDARG);
    channelGroups_ = groups;
    return S_OK;
  });
}

HRESULT ExternalPort::GetNumChannelGroups(DWORD* groups) {
  return Entry("IDirectMusicPort::GetNumChannelGroups", [&] {
    if (!groups) Com::Fail(E_POINTER);
    *groups = channelGroups_;
    return S_OK;
  });
}

HRESULT ExternalPort::Activate(BOOL active) {
  return Entry("IDirectMusicPort::Activate", [&] {
    // Compared as bool, so any nonzero value means active; repeating the current state gives
    // S_FALSE.
    if (bool(active) == active_) return S_FALSE;
    active_ = active;
    return S_OK;
  });
}

// The arguments are not looked at, so null pointers get the same answer.
HRESULT ExternalPort::SetDirectSound(IDirectSound*, IDirectSoundBuffer*) {
  return Entry("IDirectMusicPort::SetDirectSound", [] { return E_NOTIMPL; });
}

HRESULT ExternalPort::GetFormat(WAVEFORMATEX*, DWORD*, DWORD*) {
  return Entry("IDirectMusicPort::GetFormat", [] { return E_NOTIMPL; });
}

}  // namespace Orvane::System::Music
