// Registers the DirectMusic classes with CoCreateInstance.
#include "system/com/ClassTable.h"
#include "system/music/DirectMusicDevice.h"
#include "system/music/Loader.h"
#include "system/music/Performance.h"

extern "C" {
// A reference to this symbol from elsewhere makes the linker keep this object file, and so the
// registrars below, when it comes from a static library.
int orvane_music_classes = 0;
}

namespace Orvane::System::Music {

namespace {

template <class T>
Com::ClassFactory Factory() {
  return [](REFIID riid, void** ppv) { return Com::CreateAndQuery<T>(riid, ppv); };
}

// Built for its effect during static initialisation; its order against statics in other source
// files is not defined.
const Com::ClassRegistrar directMusic(CLSID_DirectMusic, Factory<DirectMusicDevice>());
const Com::ClassRegistrar performance(CLSID_DirectMusicPerformance, Factory<Performance>());
const Com::ClassRegistrar loader(CLSID_DirectMusicLoader, Factory<Loader>());

}  // namespace

}  // namespace Orvane::System::Music
