#pragma once
// Draws a frame tile by tile, on several threads. Each draw call is
// recorded once (its vertices copied into the batch) and its command goes
// into the bins of the screen tiles its bounds touch. A full batch is handed
// to the threads at once and drawn while the next one is recorded; Finish
// draws what is left. Each tile is drawn by one thread at a time through a
// Rasterizer of that thread clipped to the tile. A tile's target pixels stay
// in the cache while its primitives are drawn, and the pixels are those of
// drawing everything in order on one thread: within a tile the primitives
// keep their order (batch after batch), tiles do not overlap, and a clipped
// draw changes no pixel it keeps (planes and edges are evaluated at
// absolute pixel positions).
//
// With one thread no worker is started: the calling thread rasterizes the
// tiles itself. Primitives reaching beyond the guard band are cut to the
// viewport before they are scanned, so they are drawn at once, in order,
// after the tiles have caught up.
//
// The settings, target and viewport take effect for the draws after them,
// as with Rasterizer; the memory behind the target and every texture must
// stay valid and unchanged by others until Finish.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <utility>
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
  // As Draw, for vertices of another layout: `convert(vertices[i], out)`
  // sets vertex i. They are converted straight into the batch, the one
  // copy the draw makes.
  template <class Source, class Convert>
  DrawResult DrawConverted(Primitive type, const Source* vertices, std::size_t count, StageOpSet allowedOps,
                           Convert convert) {
    if (count > 0 && !vertices) return DrawResult::NoVertices;
    DrawResult refused = DrawResult::Done;
    Vertex* into = Open(type, count, allowedOps, refused);
    if (!into) return refused;
    // Gathered in locals, kept in registers: Close takes the bounds by
    // reference, which would otherwise keep them in memory throughout.
    // Corners that are all numbers within the guard band (the usual case)
    // need no more than their minimum and maximum; any other gets the
    // checks of Bounds::With afterwards.
    float minX = std::numeric_limits<float>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    bool inside = true;
    for (std::size_t i = 0; i < count; ++i) {
      convert(vertices[i], into[i]);
      const Vertex& v = into[i];
      // No short cut: both compares every time, false for a corner that
      // is no number.
      inside &= std::fabs(v.x) <= kGuardBandF;
      inside &= std::fabs(v.y) <= kGuardBandF;
      minX = std::min(minX, v.x);
      maxX = std::max(maxX, v.x);
      minY = std::min(minY, v.y);
      maxY = std::max(maxY, v.y);
    }
    const Bounds bounds = inside ? Bounds{minX, minY, maxX, maxY, false} : BoundsOf(into, count);
    return Close(type, count, allowedOps, bounds);
  }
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
  struct Slot;
  enum class Kind : std::uint8_t;

  static constexpr float kGuardBandF = float(kGuardBand);

  // The box around corners that are numbers (empty while there is none),
  // and whether one lies beyond the guard band.
  struct Bounds {
    float minX = std::numeric_limits<float>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    bool beyond = false;

    // These bounds grown to take in `v`.
    Bounds With(const Vertex& v) const noexcept {
      const bool finiteX = std::isfinite(v.x), finiteY = std::isfinite(v.y);
      Bounds grown = *this;
      grown.beyond = beyond || (finiteX && std::fabs(v.x) > kGuardBand) || (finiteY && std::fabs(v.y) > kGuardBand);
      // Triangles with a corner that is no number draw nothing.
      if (!finiteX || !finiteY) return grown;
      grown.minX = std::min(minX, v.x);
      grown.maxX = std::max(maxX, v.x);
      grown.minY = std::min(minY, v.y);
      grown.maxY = std::max(maxY, v.y);
      return grown;
    }
  };

  // Checks a draw of `count` vertices and answers room for them at the end
  // of the batch, or null with what to answer when there is nothing to
  // record.
  Vertex* Open(Primitive type, std::size_t count, StageOpSet allowedOps, DrawResult& answer);
  // Records the draw whose vertices Open gave room for, now filled in,
  // within `bounds`.
  DrawResult Close(Primitive type, std::size_t count, StageOpSet allowedOps, const Bounds& bounds);
  // The batch to record into, opened when needed, holding the settings and
  // the target in force.
  Batch& Ready();
  // Hands the current batch to the threads; waits only when too many are
  // still being drawn.
  void Submit();
  // Waits for every batch handed over, and takes them back.
  void Settle();
  // Takes back the batches drawn, the oldest first; all of them with `all`
  // (drawn, or with no thread left to draw them).
  void Reclaim(bool all);
  // Records one command bounded by the box given, and puts it into the
  // bins of the tiles the box touches; false when it touches none.
  bool Bin(Batch& batch, Kind kind, Primitive type, std::uint32_t color, std::uint32_t first, std::uint32_t count,
           double minX, double minY, double maxX, double maxY);
  // The bounds of a triangle or a quad of a list.
  static Bounds BoundsOf(const Vertex* vertices, std::size_t count) noexcept;
  // Records one command covering the pixels [x0, x1] x [y0, y1] (within
  // the viewport) into the bins of their tiles.
  void File(Batch& batch, Kind kind, Primitive type, std::uint32_t color, std::uint32_t first, std::uint32_t count,
            int x0, int y0, int x1, int y1);
  // Records one command drawing the batch's vertices [first, first + count)
  // as `type` (or as an upright quad), within their bounds (none beyond the
  // guard band); false when it touches no tile.
  bool Record(Batch& batch, Kind kind, Primitive type, std::uint32_t first, std::uint32_t count,
              const Bounds& bounds);

  // Tiles from the shift given, or else the one that suits the threads.
  int TileShift() const noexcept;
  // Commands that fill a batch.
  std::size_t BatchCommands() const noexcept;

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
  // Handed to the threads, the oldest first, each with its number there.
  std::deque<std::pair<std::unique_ptr<Batch>, std::uint64_t>> inFlight_;
  // Drawn and emptied. With worker threads the longest idle is reused
  // first (its memory is the likeliest to have left their caches); drawing
  // alone, the one drawn last (still in the calling thread's cache).
  std::deque<std::unique_ptr<Batch>> spare_;
  // Vertices of a draw cut short by a full batch, or drawn at once.
  std::vector<Vertex> scratch_;
  std::uint64_t batchSerial_ = 0;
  std::unique_ptr<TileWorkers> workers_;
  // One per thread.
  std::vector<Slot> slots_;
};

}  // namespace Orvane::System::Raster
