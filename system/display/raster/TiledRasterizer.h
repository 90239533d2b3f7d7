#pragma once
// Draws a frame tile by tile, on several threads. Draw calls are recorded
// (vertices copied) and each primitive goes into the bins of the screen
// tiles its bounds touch; a full batch, or Finish, rasterizes the tiles,
// each on one thread through a Rasterizer of that thread clipped to the
// tile. A tile's target pixels stay in the cache while its primitives are
// drawn, and the pixels are those of drawing everything in order on one
// thread: within a tile the primitives keep their order, tiles do not
// overlap, and a clipped draw changes no pixel it keeps (planes and edges
// are evaluated at absolute pixel positions).
//
// With one thread no worker is started: the calling thread rasterizes the
// tiles itself. Primitives reaching beyond the guard band are cut to the
// viewport before they are scanned, so they are drawn at once, in order,
// after the tiles have caught up.
//
// The settings, target and viewport take effect for the draws after them,
// as with Rasterizer; the memory behind the target and every texture must
// stay valid and unchanged by others until Finish.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "system/display/raster/Rasterizer.h"
#include "system/display/raster/TileWorkers.h"

namespace Orvane::System::Raster {

class TiledRasterizer {
 public:
  // Tiles of 2^tileShift pixels a side (0: chosen by the thread count);
  // `threads` as SetThreads.
  explicit TiledRasterizer(int threads = 1, int tileShift = 0);
  ~TiledRasterizer();
  TiledRasterizer(const TiledRasterizer&) = delete;
  TiledRasterizer& operator=(const TiledRasterizer&) = delete;

  // Threads drawing tiles, the calling one included (at least 1). A change
  // finishes what is queued first.
  void SetThreads(int threads);
  int Threads() const noexcept { return threads_; }

  const RasterState& State() const noexcept { return front_.State(); }
  void SetState(const RasterState& state) noexcept;
  void SetTarget(const PixelView& target, const ClipRect& viewport) noexcept;
  const PixelView& Target() const noexcept { return front_.Target(); }
  const ClipRect& Clip() const noexcept { return front_.Clip(); }

  // As Rasterizer::Draw; the answer comes at once, the pixels by Finish.
  DrawResult Draw(Primitive type, const Vertex* vertices, std::size_t count,
                  StageOpSet allowedOps = ImplementedStageOps());
  // As Rasterizer::Clear, queued like a draw.
  void Clear(const ClipRect* rects, std::size_t count, std::uint32_t color);

  // Finishes what is queued and ends the worker threads (drawing again
  // starts them again).
  void StopWorkers();

  // Whether anything is queued or being drawn.
  bool Pending() const noexcept;
  // Draws everything queued and waits for it; rethrows a failure of a tile
  // (whose other draws are done).
  void Finish();


 private:
  struct Batch;
  class Replay;
  enum class Kind : std::uint8_t;

  // The batch to record into, opened when needed, holding the settings and
  // the target in force.
  Batch& Ready();
  // Hands the current batch to the threads (waiting for the one before).
  void Submit();
  // Waits for the batch in flight.
  void Settle();
  // Puts a command into the bins of the tiles its bounds touch, with a copy
  // of its vertices (or, for none, `first` as it is).
  void Bin(Batch& batch, Kind kind, Primitive type, std::uint32_t color, const Vertex* vertices,
           std::uint32_t first, std::uint32_t count, double minX, double minY, double maxX, double maxY);
  // Records one command drawing vertices[0, count) as `type`, bounded by
  // those vertices.
  void Record(Batch& batch, Primitive type, const Vertex* vertices, std::size_t count);

  // Tiles from the shift given, or else the one that suits the threads.
  int TileShift() const noexcept;

  int threads_ = 1;
  int givenShift_;
  int tileShift_;
  // Checks each call and draws what cannot be tiled, on the calling thread.
  Rasterizer front_;
  StageOpSet ops_ = 0;
  bool setupChanged_ = true;
  // The front rasterizer's answer for the settings and the operations below.
  DrawResult checked_ = DrawResult::Done;
  StageOpSet checkedOps_ = 0;
  bool checkStale_ = true;
  std::unique_ptr<Batch> recording_;
  std::unique_ptr<Batch> inFlight_;
  std::unique_ptr<Batch> spare_;
  std::unique_ptr<TileWorkers> workers_;
  // One per thread slot.
  std::vector<std::unique_ptr<Rasterizer>> rasterizers_;
  std::unique_ptr<Replay> replay_;
};

}  // namespace Orvane::System::Raster
