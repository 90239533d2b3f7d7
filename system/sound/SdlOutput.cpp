#include "system/sound/SdlOutput.h"

#include <dlfcn.h>

#include <cstdint>
#include <mutex>

#include "system/sound/Mixer.h"

namespace Orvane::System::Sound {

namespace {

// ALSA prints its configuration errors (no card 0, unknown PCM default) on
// stderr from inside SDL's attempt to open it. While the attempt runs, its
// error handler is a silent one; the library is the one SDL loads.
class QuietAlsa {
 public:
  QuietAlsa() {
    library_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library_) return;
    setHandler_ = reinterpret_cast<SetHandler>(dlsym(library_, "snd_lib_error_set_handler"));
    if (setHandler_) setHandler_(&Silent);
  }
  ~QuietAlsa() {
    if (setHandler_) setHandler_(nullptr);
    if (library_) dlclose(library_);
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  static void Silent(const char*, int, const char*, int, const char*, ...) {}

  void* library_ = nullptr;
  SetHandler setHandler_ = nullptr;
};

// SDL's audio subsystem is one per process and not safe to start, stop,
// open or close from two threads at once: its reference count, driver table
// and device list are plain globals. Every SdlOutput, on whatever thread its
// DirectSound object lives, goes through this lock for those steps.
std::mutex& SdlAudioLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// SDL keeps per-thread state (its last error message) that it frees only for
// the threads it started itself. A host thread that opened or closed an
// output gives that state back when it ends.
struct SdlThreadState {
  ~SdlThreadState() { SDL_TLSCleanup(); }
};

void ReleaseSdlThreadStateAtThreadEnd() {
  thread_local SdlThreadState state;
  (void)state;
}

}  // namespace

std::unique_ptr<OutputDevice> SdlOutput::Open(std::shared_ptr<Mixer> mixer) {
  // Made before the lock is taken, so that a failure below destroys it
  // (holding nothing of SDL's) after the lock is let go.
  std::unique_ptr<SdlOutput> output(new SdlOutput(std::move(mixer)));
  ReleaseSdlThreadStateAtThreadEnd();
  std::lock_guard lock(SdlAudioLock());
  QuietAlsa quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(Mixer::kRate);
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 256;
  wanted.callback = &SdlOutput::Pull;
  wanted.userdata = output.get();
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to whatever the card wants.
  output->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (output->device_ == 0) {
    // The subsystem's reference taken above, given back once: the output
    // holds none.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(output->device_, 0);
  return output;
}

SdlOutput::~SdlOutput() {
  if (device_ == 0) return;
  ReleaseSdlThreadStateAtThreadEnd();
  // Closing waits for SDL's audio thread, which only mixes: it never takes
  // this lock.
  std::lock_guard lock(SdlAudioLock());
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SDLCALL SdlOutput::Pull(void* self, Uint8* stream, int bytes) {
  auto* output = static_cast<SdlOutput*>(self);
  output->mixer_->Render(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes) / 4);
}

}  // namespace Orvane::System::Sound
