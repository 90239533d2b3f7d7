// Registers the sound classes with CoCreateInstance, and puts the output
// choice back to the default at every instrumentation reset.
#include "orvane/audio/platform/DirectSound.h"
#include "system/com/ClassTable.h"
#include "system/com/Instrumentation.h"
#include "system/sound/OutputSettings.h"
#include "system/sound/SoundDevice.h"

extern "C" {
int orvane_sound_classes = 0;
}

namespace Orvane::System::Sound {
namespace {

const Com::ClassRegistrar directSound(CLSID_DirectSound, [](REFIID riid, void** ppv) {
  return Com::CreateAndQuery<SoundDevice>(riid, ppv);
});

const bool resetRegistered = [] {
  Com::Instrumentation::OnReset([] { OutputSettings::ChooseDefault(); });
  return true;
}();

}  // namespace
}  // namespace Orvane::System::Sound
