#include "system/display/raster/TileWorkers.h"

#include <utility>

namespace Orvane::System::Raster {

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

void TileWorkers::Start(Work& work, int count) {
  {
    std::lock_guard lock(mutex_);
    work_ = &work;
    count_ = count;
    next_ = 0;
    ++generation_;
  }
  if (count > 1) wake_.notify_all();
  else if (count == 1) wake_.notify_one();
}

void TileWorkers::Drain(int slot) noexcept {
  std::unique_lock lock(mutex_);
  while (next_ < count_) {
    const int item = next_++;
    ++running_;
    Work* work = work_;
    lock.unlock();
    try {
      work->Run(slot, item);
    } catch (...) {
      lock.lock();
      if (!failure_) failure_ = std::current_exception();
      lock.unlock();
    }
    lock.lock();
    if (--running_ == 0 && next_ >= count_) done_.notify_all();
  }
}

void TileWorkers::Finish() {
  Drain(0);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return running_ == 0; });
  work_ = nullptr;
  count_ = next_ = 0;
  if (std::exception_ptr failure = std::exchange(failure_, nullptr)) std::rethrow_exception(failure);
}

void TileWorkers::Serve(int slot) {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && next_ < count_); });
      if (stopping_) return;
      seen = generation_;
    }
    Drain(slot);
  }
}

}  // namespace Orvane::System::Raster
