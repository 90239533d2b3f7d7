// CoCreateInstance and the one table of the classes it makes.
#include "orvane/audio/platform/DirectMusic.h"
#include "orvane/audio/platform/DirectSound.h"
#include "orvane/graphics/platform/DirectDraw7.h"
#include "system/com/ClassTable.h"
#include "system/com/ObjectBase.h"
#include "system/display/DirectDraw.h"
#include "system/music/DirectMusicDevice.h"
#include "system/music/Loader.h"
#include "system/music/Performance.h"
#include "system/sound/SoundDevice.h"

namespace Orvane {

namespace {

using System::Com::ClassEntry;
using System::Com::CreateAndQuery;

// One instantiation per class gives each table row a plain function pointer with the signature of
// ClassEntry::create.
template <class T>
HRESULT Make(REFIID riid, void** ppv) {
  return CreateAndQuery<T>(riid, ppv);
}

// Both DirectDraw identifiers make the same class, so the interface the caller gets depends on
// riid, not on the CLSID. The lookup stops at the first match, so a second row with the same CLSID
// would never be reached.
constexpr ClassEntry kPlatformClasses[] = {
    {CLSID_DirectDraw, &Make<System::Display::DirectDraw>},
    {CLSID_DirectDraw7, &Make<System::Display::DirectDraw>},
    {CLSID_DirectSound, &Make<System::Sound::SoundDevice>},
    {CLSID_DirectMusic, &Make<System::Music::DirectMusicDevice>},
    {CLSID_DirectMusicPerformance, &Make<System::Music::Performance>},
    {CLSID_DirectMusicLoader, &Make<System::Music::Loader>},
};

}  // namespace

// Unless a planned status comes first, a non-null pUnkOuter or a context without an in-process bit
// fails before any row is tried.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv) {
  return System::Com::CreateInstance(kPlatformClasses, rclsid, pUnkOuter, dwClsContext, riid, ppv);
}

}  // namespace Orvane
