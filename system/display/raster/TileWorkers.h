#pragma once
// A small pool of worker threads for the tiles of a frame. Work comes in
// batches, each naming the tiles it has something for; Post hands a batch
// over and returns at once, so the caller goes on recording the next one
// while the workers draw. A tile's batches run in the order they were
// posted and never two at once (a thread that takes a tile draws all it has
// queued, so the tile stays in its cache, and takes the tiles it drew last
// first); different tiles run in parallel.
// Wait lets the calling thread draw tiles too until a batch is done. Each
// thread draws with its own slot (0 is the calling thread), so per-thread
// state needs no locking.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Orvane::System::Raster {

class TileWorkers {
 public:
  // One batch: Run(slot, tile) draws its part of the tile.
  class Work {
   public:
    virtual void Run(int slot, int tile) = 0;

   protected:
    ~Work() = default;
  };

  // Starts `threads - 1` worker threads beside the calling one.
  explicit TileWorkers(int threads);
  ~TileWorkers();
  TileWorkers(const TileWorkers&) = delete;
  TileWorkers& operator=(const TileWorkers&) = delete;

  // Threads that run tiles, the calling one included.
  int Threads() const noexcept { return int(threads_.size()) + 1; }

  // Queues `work` for the tiles given (each once, the first drawn first
  // where there is a choice) and answers the batch's number, counted from
  // 0. `work` must stay until Wait says it is done.
  std::uint64_t Post(Work& work, const int* tiles, std::size_t count);
  // Runs tiles on the calling thread until every batch up to `batch` is
  // done, and rethrows the first exception a tile threw since the last
  // Wait (that batch's other tiles are drawn all the same).
  void Wait(std::uint64_t batch);
  // Whether every batch up to `batch` is done.
  bool Done(std::uint64_t batch);

 private:
  struct Queued {
    Work* work;
    std::uint64_t batch;
  };
  struct Tile {
    std::vector<Queued> queue;  // in posting order
    bool busy = false;
    int slot = -1;  // the thread that drew it last (its pixels are in that one's cache)
  };

  void Serve(int slot);
  // Ends and joins the worker threads.
  void Stop() noexcept;
  // Takes a ready tile, one this thread drew last if there is one, else the
  // oldest, and draws what it has queued, the lock held except while
  // drawing.
  void DrawTile(int slot, std::unique_lock<std::mutex>& lock) noexcept;
  bool AnyReady() const noexcept { return !ready_.empty(); }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<Tile> tiles_;
  // Tiles with something queued that no thread holds, oldest first (each
  // tile at most once).
  std::vector<int> ready_;
  // Tiles still to draw of each batch from the first not yet done.
  std::deque<std::size_t> remaining_;
  std::uint64_t completed_ = 0;  // batches done, counted from the first
  int idle_ = 0;                 // workers waiting for a tile
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;
};

}  // namespace Orvane::System::Raster
