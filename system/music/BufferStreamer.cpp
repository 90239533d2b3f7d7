#include "system/music/BufferStreamer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

#include "system/com/ObjectBase.h"
#include "system/sound/BufferProducers.h"

namespace Orvane::System::Music {

namespace {

constexpr std::uint32_t kFrameBytes = 4;
constexpr auto kPollInterval = std::chrono::milliseconds(5);

// Fill passes of every running streamer, for WaitForAll: how many it has
// made, and how many a waiter wants it to have made.
struct Passes {
  std::uint64_t done = 0;
  std::uint64_t wanted = 0;
};
struct Registry {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<BufferStreamer*, Passes> passes;
};

// Made on first use, when the streamers also join the producers a manual
// clock waits for.
Registry& registry() {
  static Registry* r = [] {
    Sound::BufferProducers::Register(&BufferStreamer::WaitForAll);
    return new Registry;
  }();
  return *r;
}

}  // namespace

BufferStreamer::BufferStreamer(ComPtr<IDirectSoundBuffer> buffer, std::uint32_t bufferBytes,
                               std::uint32_t sampleRate, Producer producer)
    : buffer_(std::move(buffer)),
      bufferBytes_(bufferBytes - bufferBytes % kFrameBytes),
      leadBytes_(std::min<std::uint64_t>(std::uint64_t{sampleRate} * kFrameBytes * kLeadMilliseconds / 1000,
                                         bufferBytes_ / 2) /
                 kFrameBytes * kFrameBytes),
      producer_(std::move(producer)) {
  if (!buffer_ || leadBytes_ == 0) Com::Fail(E_INVALIDARG);
  Write(0, bufferBytes_, false);
  DWORD play = 0, write = 0;
  Com::Check(buffer_->GetCurrentPosition(&play, &write));
  lastPlay_ = (play - play % kFrameBytes) % bufferBytes_;
  writeOffset_ = (write - write % kFrameBytes) % bufferBytes_;
  written_ = (writeOffset_ + bufferBytes_ - lastPlay_) % bufferBytes_;
  Com::Check(buffer_->Play(0, 0, DSBPLAY_LOOPING));
  {
    std::lock_guard lock(registry().mutex);
    registry().passes[this] = {};
  }
  try {
    thread_ = std::thread(&BufferStreamer::Run, this);
  } catch (...) {
    buffer_->Stop();
    std::lock_guard lock(registry().mutex);
    registry().passes.erase(this);
    throw;
  }
}

BufferStreamer::~BufferStreamer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  buffer_->Stop();
  {
    std::lock_guard lock(registry().mutex);
    registry().passes.erase(this);
  }
  registry().changed.notify_all();
}

void BufferStreamer::WaitForAll() {
  std::unique_lock lock(registry().mutex);
  std::map<BufferStreamer*, std::uint64_t> target;
  for (auto& [streamer, passes] : registry().passes) {
    target[streamer] = passes.done + 2;
    passes.wanted = std::max(passes.wanted, passes.done + 2);
    // Woken rather than left to its next poll, so that a caller stepping a
    // manual clock frame by frame does not wait the poll out twice a frame.
    streamer->wake_.notify_all();
  }
  registry().changed.wait_for(lock, std::chrono::seconds(5), [&] {
    for (const auto& [streamer, passes] : target) {
      auto it = registry().passes.find(streamer);
      if (it != registry().passes.end() && it->second.done < passes) return false;
    }
    return true;
  });
}

bool BufferStreamer::Wanted() {
  std::lock_guard lock(registry().mutex);
  const Passes& passes = registry().passes[this];
  return passes.wanted > passes.done;
}

void BufferStreamer::Run() {
  // The buffer calls of this thread stay out of a test's trace and fault plan.
  Com::Hook::SetThreadQuiet(true);
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    Fill();
    {
      std::lock_guard registryLock(registry().mutex);
      ++registry().passes[this].done;
    }
    registry().changed.notify_all();
    lock.lock();
    wake_.wait_for(lock, kPollInterval, [this] { return stopping_ || Wanted(); });
  }
}

void BufferStreamer::Fill() {
  DWORD play = 0, write = 0;
  if (FAILED(buffer_->GetCurrentPosition(&play, &write))) return;
  play = (play - play % kFrameBytes) % bufferBytes_;
  write = (write - write % kFrameBytes) % bufferBytes_;

  std::uint32_t advanced = (play + bufferBytes_ - lastPlay_) % bufferBytes_;
  if (advanced > 0) {
    Write(lastPlay_, advanced, false);
    lastPlay_ = play;
    played_ += advanced;
  }
  if (written_ < played_) {
    // The cursor overtook what was written: go on from the write cursor.
    writeOffset_ = write;
    written_ = played_ + (write + bufferBytes_ - play) % bufferBytes_;
  }
  std::uint64_t ahead = written_ - played_;
  if (ahead >= leadBytes_) return;
  auto bytes = static_cast<std::uint32_t>(leadBytes_ - ahead);
  Write(writeOffset_, bytes, true);
  writeOffset_ = (writeOffset_ + bytes) % bufferBytes_;
  written_ += bytes;
}

void BufferStreamer::Write(std::uint32_t offset, std::uint32_t bytes, bool render) {
  void* first = nullptr;
  void* second = nullptr;
  DWORD firstBytes = 0, secondBytes = 0;
  if (FAILED(buffer_->Lock(offset, bytes, &first, &firstBytes, &second, &secondBytes, 0))) return;
  for (auto [region, size] : {std::pair{first, firstBytes}, std::pair{second, secondBytes}}) {
    if (!region || size == 0) continue;
    if (render)
      producer_(static_cast<std::int16_t*>(region), size / kFrameBytes);
    else
      std::memset(region, 0, size);
  }
  buffer_->Unlock(first, firstBytes, second, secondBytes);
}

}  // namespace Orvane::System::Music
