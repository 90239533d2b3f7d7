#include "system/sound/RealTimeOutput.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "system/sound/Mixer.h"
#include "system/sound/WavWriter.h"

namespace Orvane::System::Sound {

RealTimeOutput::RealTimeOutput(std::shared_ptr<Mixer> mixer) : mixer_(std::move(mixer)) {
  thread_ = std::thread([this] { Run(); });
}

RealTimeOutput::RealTimeOutput(std::shared_ptr<Mixer> mixer, std::shared_ptr<Recording> recording,
                               std::unique_ptr<WavWriter> wav)
    : mixer_(std::move(mixer)), recording_(std::move(recording)), wav_(std::move(wav)) {
  thread_ = std::thread([this] { Run(); });
}

RealTimeOutput::~RealTimeOutput() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

// A file that cannot be written stops the file capture, not the sound.
void RealTimeOutput::Capture(const std::int16_t* chunk, std::size_t frames) noexcept {
  try {
    wav_->Append(chunk, frames);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sound capture: %s\n", e.what());
    wav_.reset();
  }
}

void RealTimeOutput::Run() {
  using Clock = std::chrono::steady_clock;
  constexpr std::uint64_t kChunk = Mixer::kChunkFrames;
  // After a stall longer than this, the silent output skips the time rather
  // than mixing it in a burst; a capture keeps every frame, so what it
  // holds does not depend on how busy the machine was.
  constexpr std::uint64_t kMaxLag = Mixer::kRate / 10;
  const bool keepsEveryFrame = recording_ || wav_;
  std::int16_t chunk[2 * kChunk];
  Clock::time_point start = Clock::now();
  std::uint64_t mixed = 0;
  constexpr std::uint64_t kNanos = 1'000'000'000;
  // Split into whole seconds and the rest, so that no product overflows.
  auto timeOf = [&](std::uint64_t frames) {
    return start + std::chrono::seconds(frames / Mixer::kRate) +
           std::chrono::nanoseconds(frames % Mixer::kRate * kNanos / Mixer::kRate);
  };

  std::unique_lock lock(mutex_);
  while (!wake_.wait_until(lock, timeOf(mixed + kChunk), [&] { return stopping_; })) {
    lock.unlock();
    const auto elapsed = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    const std::uint64_t due = elapsed / kNanos * Mixer::kRate + elapsed % kNanos * Mixer::kRate / kNanos;
    if (due > mixed + kMaxLag && !keepsEveryFrame) {
      start = Clock::now();
      mixed = 0;
    } else {
      for (; mixed + kChunk <= due; mixed += kChunk) {
        mixer_->Render(chunk, kChunk);
        if (recording_) recording_->Append(chunk, kChunk);
        if (wav_) Capture(chunk, kChunk);
      }
    }
    lock.lock();
  }
}

}  // namespace Orvane::System::Sound
