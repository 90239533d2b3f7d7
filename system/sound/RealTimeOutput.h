#pragma once
// An output device without a sound card: a thread consumes the mix in real
// time on the steady clock, one 5 ms chunk at a time. As "null" it discards
// what it mixed; as "capture" it records it in memory, or writes it to a WAV
// file as it goes, or both. (SDL's dummy driver runs its clock about 14%
// fast, hence a clock of our own.)
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "system/sound/OutputDevice.h"
#include "system/sound/Recording.h"
#include "system/sound/WavWriter.h"

namespace Orvane::System::Sound {

class Mixer;

class RealTimeOutput final : public OutputDevice {
 public:
  // A null device.
  explicit RealTimeOutput(std::shared_ptr<Mixer> mixer);
  // A capture device recording into `recording` and into `wav`, each when
  // given.
  RealTimeOutput(std::shared_ptr<Mixer> mixer, std::shared_ptr<Recording> recording,
                 std::unique_ptr<WavWriter> wav);
  ~RealTimeOutput() override;

  const char* Name() const noexcept override { return recording_ || wav_ ? "capture" : "null"; }

 private:
  void Run();
  void Capture(const std::int16_t* chunk, std::size_t frames) noexcept;

  std::shared_ptr<Mixer> mixer_;
  std::shared_ptr<Recording> recording_;
  std::unique_ptr<WavWriter> wav_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace Orvane::System::Sound
