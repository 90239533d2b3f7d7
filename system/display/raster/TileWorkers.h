#pragma once
// A small pool of worker threads for the tiles of a frame. One piece of
// work at a time: Start hands out its items (0 .. count-1, each once) to the
// workers, and Finish lets the calling thread take items too until none is
// left, then waits for the last to end. Each thread draws with its own
// slot (0 is the calling thread), so per-thread state needs no locking.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Orvane::System::Raster {

class TileWorkers {
 public:
  // What the threads run: Run(slot, item) for every item once.
  class Work {
   public:
    virtual void Run(int slot, int item) = 0;

   protected:
    ~Work() = default;
  };

  // Starts `threads - 1` worker threads beside the calling one.
  explicit TileWorkers(int threads);
  ~TileWorkers();
  TileWorkers(const TileWorkers&) = delete;
  TileWorkers& operator=(const TileWorkers&) = delete;

  // Threads that run items, the calling one included.
  int Threads() const noexcept { return int(threads_.size()) + 1; }

  // Hands `count` items of `work` to the workers and returns at once. The
  // work before must have been finished.
  void Start(Work& work, int count);
  // Runs items on the calling thread until none is left, waits for the
  // workers' last ones, and rethrows the first exception an item threw.
  void Finish();

 private:
  void Serve(int slot);
  // Ends and joins the worker threads.
  void Stop() noexcept;
  // Takes and runs items while there are any.
  void Drain(int slot) noexcept;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  Work* work_ = nullptr;
  int count_ = 0;
  int next_ = 0;        // the next item handed out
  int running_ = 0;     // items handed out and not yet ended
  std::uint64_t generation_ = 0;  // counts Start calls, so a worker takes each once
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;
};

}  // namespace Orvane::System::Raster
