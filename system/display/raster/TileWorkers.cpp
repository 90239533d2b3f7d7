#include "system/display/raster/TileWorkers.h"

#include <algorithm>
#include <utility>

namespace Orvane::System::Raster {
namespace {

// Ready tiles a thread looks through for one it drew last.
constexpr std::size_t kOwnTilesLooked = 64;

}  // namespace

TileWorkers::TileWorkers(int threads) {
  threads_.reserve(threads > 1 ? std::size_t(threads - 1) : 0);
  try {
    for (int slot = 1; slot < threads; ++slot) threads_.emplace_back([this, slot] { Serve(slot); });
  } catch (...) {
    Stop();
    throw;
  }
}

TileWorkers::~TileWorkers() { Stop(); }

void TileWorkers::Stop() noexcept {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

std::uint64_t TileWorkers::Post(Work& work, const int* tiles, std::size_t count) {
  std::unique_lock lock(mutex_);
  const std::uint64_t batch = completed_ + remaining_.size();
  if (count == 0) {
    if (remaining_.empty()) ++completed_;
    else remaining_.push_back(0);
    return batch;
  }
  remaining_.push_back(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto tile = std::size_t(tiles[i]);
    if (tile >= tiles_.size()) tiles_.resize(tile + 1);
    Tile& t = tiles_[tile];
    t.queue.push_back({&work, batch});
    // A tile already queued, or held by a thread, is drawn on from there.
    if (!t.busy && t.queue.size() == 1) ready_.push_back(tiles[i]);
  }
  // Waking costs a system call: the caller wakes one worker, and each
  // worker that finds more to do wakes the next (see DrawTile).
  const bool wake = idle_ > 0 && AnyReady();
  lock.unlock();
  if (wake) wake_.notify_one();
  return batch;
}

void TileWorkers::DrawTile(int slot, std::unique_lock<std::mutex>& lock) noexcept {
  // A tile that moves to another thread takes its pixels along through the
  // shared cache: a thread takes a tile it drew last where one is ready
  // (looking at the oldest few only, so that large targets stay cheap),
  // and otherwise the oldest.
  std::size_t pick = 0;
  for (std::size_t i = 0; i < std::min(ready_.size(), kOwnTilesLooked); ++i)
    if (tiles_[std::size_t(ready_[i])].slot == slot) {
      pick = i;
      break;
    }
  const int tile = ready_[pick];
  ready_.erase(ready_.begin() + std::ptrdiff_t(pick));
  tiles_[std::size_t(tile)].busy = true;
  tiles_[std::size_t(tile)].slot = slot;
  if (AnyReady() && idle_ > 0) wake_.notify_one();
  // The queue may grow (and tiles_ move) while the lock is let go.
  while (!tiles_[std::size_t(tile)].queue.empty()) {
    const Queued next = tiles_[std::size_t(tile)].queue.front();
    lock.unlock();
    try {
      next.work->Run(slot, tile);
    } catch (...) {
      lock.lock();
      if (!failure_) failure_ = std::current_exception();
      lock.unlock();
    }
    lock.lock();
    std::vector<Queued>& queue = tiles_[std::size_t(tile)].queue;
    queue.erase(queue.begin());
    if (--remaining_[std::size_t(next.batch - completed_)] == 0 && next.batch == completed_) {
      while (!remaining_.empty() && remaining_.front() == 0) {
        remaining_.pop_front();
        ++completed_;
      }
      done_.notify_all();
    }
  }
  tiles_[std::size_t(tile)].busy = false;
}

bool TileWorkers::Done(std::uint64_t batch) {
  std::lock_guard lock(mutex_);
  return completed_ > batch;
}

void TileWorkers::Wait(std::uint64_t batch) {
  std::unique_lock lock(mutex_);
  while (completed_ <= batch) {
    if (AnyReady()) DrawTile(0, lock);
    else done_.wait(lock);
  }
  if (std::exception_ptr failure = std::exchange(failure_, nullptr)) std::rethrow_exception(failure);
}

void TileWorkers::Serve(int slot) {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [&] { return stopping_ || AnyReady(); });
    --idle_;
    if (stopping_) return;
    DrawTile(slot, lock);
  }
}

}  // namespace Orvane::System::Raster
