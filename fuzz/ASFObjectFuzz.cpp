// Feeds arbitrary bytes, as a music file, to ASFObject and its player loop:
// played from the start round the whole file, a few refills mixed, stopped,
// played on, then dropped while playing. The library's own exceptions are
// answers; a crash, hang (a stop or a refill that never ends), leak,
// undefined behaviour or any other exception is a failure.
#include <chrono>
#include <cstdint>
#include <thread>

extern "C" {
#include <libavutil/log.h>
}

#include "HeadlessAudio.h"
#include "MemoryFile.h"
#include "orvane/audio/ASFObject.h"
#include "base/lifetime/Exceptions.h"

namespace {

// Half the player's buffer: the play cursor crosses a half at each step.
constexpr std::size_t kHalfFrames = 44100 / 20;

// Moves the play cursor over a half, then gives the player thread (which
// polls every 10 ms) the time to refill it.
void PumpRefills(HeadlessAudio& audio, int count) {
  for (int i = 0; i < count; ++i) {
    audio.Mix(kHalfFrames);
    std::this_thread::sleep_for(std::chrono::milliseconds(12));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  av_log_set_level(AV_LOG_QUIET);
  HeadlessAudio::Instance();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryFile file("music", data, size);
  if (!file) return 0;
  HeadlessAudio& audio = HeadlessAudio::Instance();
  try {
    Orvane::ASFObject music(audio.Device(), file.Path(), Orvane::TimeSpan::Zero, Orvane::TimeSpan::Zero,
                            Orvane::TimeSpan::Zero);
    music.Play();
    PumpRefills(audio, 3);
    music.Stop();
    music.SetVolume(0.25f);
    music.Play();
    PumpRefills(audio, 1);
  } catch (const Orvane::Exception&) {
  }
  return 0;
}
