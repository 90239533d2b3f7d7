// Feeds arbitrary bytes, as a WAV file, to OneShotSound the way a game loads
// a sound effect: two buffers on the process's audio device, both played,
// mixed for a while at a new volume, stopped, disposed. The library's own
// exceptions are answers; a crash, hang, leak, undefined behaviour or any
// other exception (std::bad_alloc included) is a failure.
#include <cstdint>

#include "HeadlessAudio.h"
#include "MemoryFile.h"
#include "orvane/audio/OneShotSound.h"
#include "base/lifetime/Exceptions.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  HeadlessAudio::Instance();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryFile file("wave", data, size);
  if (!file) return 0;
  HeadlessAudio& audio = HeadlessAudio::Instance();
  try {
    Orvane::OneShotSound sound(audio.Device(), file.Path(), 2);
    sound.Play();
    audio.Mix(1024);
    sound.Play();
    sound.SetVolume(0.5f);
    audio.Mix(4096);
    if (!(sound.GetVolume() >= 0.0f && sound.GetVolume() <= 1.0f)) __builtin_trap();
    sound.Stop();
    sound.Dispose();
  } catch (const Orvane::Exception&) {
  }
  return 0;
}
