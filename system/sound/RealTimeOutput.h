#pragma once
// An output device without a sound card: a thread consumes the mix in real
// time on the steady clock, one 5 ms chunk at a time. As "null" it discards
// what it mixed; as "capture" it records it, and writes the recording as a
// WAV file when it closes if given a path. (SDL's dummy driver runs its clock
// about 14% fast, hence a clock of our own.)
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "system/sound/OutputDevice.h"
#include "system/sound/Recording.h"

namespace Orvane::System::Sound {

class Mixer;

class RealTimeOutput final : public OutputDevice {
 public:
  // A null device.
  explicit RealTimeOutput(std::shared_ptr<Mixer> mixer);
  // A capture device recording into `recording` (made when null).
  RealTimeOutput(std::shared_ptr<Mixer> mixer, std::shared_ptr<Recording> recording, std::string wavPath);
  ~RealTimeOutput() override;

  const char* Name() const noexcept override { return recording_ ? "capture" : "null"; }

 private:
  void Run();

  std::shared_ptr<Mixer> mixer_;
  std::shared_ptr<Recording> recording_;
  std::string wavPath_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace Orvane::System::Sound
