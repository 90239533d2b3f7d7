#include "system/display/raster/TiledRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace Orvane::System::Raster {
namespace {

// A batch is drawn once it holds this many commands: enough to keep the
// threads busy between two hand-overs, little enough to start them early.
constexpr std::size_t kBatchCommands = 16384;
// Settings kept in one batch (their indices are 16 bits).
constexpr std::size_t kBatchStates = 1 << 16;

bool SameVertex(const Vertex& a, const Vertex& b) noexcept {
  return a.x == b.x && a.y == b.y && a.diffuse == b.diffuse && a.specular == b.specular && a.u == b.u &&
         a.v == b.v;
}

bool BeyondGuardBand(const Vertex& v) noexcept {
  return (std::isfinite(v.x) && std::fabs(v.x) > kGuardBand) ||
         (std::isfinite(v.y) && std::fabs(v.y) > kGuardBand);
}

ClipRect Intersect(const ClipRect& a, const ClipRect& b) noexcept {
  return ClipRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
}

}  // namespace

enum class TiledRasterizer::Kind : std::uint8_t { Draw, Clear };

struct TiledRasterizer::Batch {
  struct Settings {
    RasterState state;
    StageOpSet ops;
  };
  struct Destination {
    PixelView target;
    ClipRect viewport;
  };
  struct Command {
    std::uint32_t first;  // vertex in the bin (draw) or rectangle of the batch (clear)
    std::uint32_t count;
    std::uint16_t settings;
    std::uint16_t destination;
    Kind kind;
    Primitive type;
    std::uint32_t color;
  };
  // A tile's commands with their own copies of the vertices, read in order
  // by the thread drawing the tile.
  struct Bin {
    std::vector<Command> commands;
    std::vector<Vertex> vertices;
  };

  std::size_t commands = 0;
  std::vector<ClipRect> rects;
  std::vector<Settings> settings;
  std::vector<Destination> destinations;
  // Tiles in rows of `columns`.
  int columns = 0, rows = 0;
  std::vector<Bin> bins;
  // The tiles with work, the busiest first.
  std::vector<int> order;

  bool Empty() const noexcept { return commands == 0; }
  void Reset() noexcept {
    commands = 0;
    rects.clear();
    settings.clear();
    destinations.clear();
    for (Bin& bin : bins) {
      bin.commands.clear();
      bin.vertices.clear();
    }
    order.clear();
  }
};

class TiledRasterizer::Replay final : public TileWorkers::Work {
 public:
  Replay(const Batch& batch, std::vector<std::unique_ptr<Rasterizer>>& rasterizers, int tileShift)
      : batch_(batch), rasterizers_(rasterizers), tileShift_(tileShift), slotSettings_(rasterizers.size(), -1) {}

  void Run(int slot, int item) override {
    const int tile = batch_.order[std::size_t(item)];
    const int size = 1 << tileShift_;
    const ClipRect area{(tile % batch_.columns) * size, (tile / batch_.columns) * size,
                        (tile % batch_.columns + 1) * size, (tile / batch_.columns + 1) * size};
    Rasterizer& raster = *rasterizers_[std::size_t(slot)];
    const Batch::Bin& bin = batch_.bins[std::size_t(tile)];
    int& settings = slotSettings_[std::size_t(slot)];
    int destination = -1;
    for (const Batch::Command& c : bin.commands) {
      if (c.settings != settings) {
        settings = c.settings;
        raster.SetState(batch_.settings[c.settings].state);
      }
      if (c.destination != destination) {
        destination = c.destination;
        const Batch::Destination& d = batch_.destinations[c.destination];
        raster.SetTarget(d.target, Intersect(d.viewport, area));
      }
      if (c.kind == Kind::Clear)
        raster.Clear(batch_.rects.data() + c.first, c.count, c.color);
      else
        raster.Draw(c.type, bin.vertices.data() + c.first, c.count, batch_.settings[c.settings].ops);
    }
  }

 private:
  const Batch& batch_;
  std::vector<std::unique_ptr<Rasterizer>>& rasterizers_;
  int tileShift_;
  // The settings each slot's rasterizer holds from its previous tile: set
  // again, they would make it choose its routines again.
  std::vector<int> slotSettings_;
};

TiledRasterizer::TiledRasterizer(int threads, int tileShift)
    : threads_(std::max(1, threads)), givenShift_(tileShift > 0 ? std::clamp(tileShift, 2, 12) : 0),
      tileShift_(TileShift()) {}

int TiledRasterizer::TileShift() const noexcept {
  if (givenShift_ > 0) return givenShift_;
  // Each tile a sprite reaches sets it up once more: one thread takes tiles
  // as large as keep its target in the cache, several take smaller ones,
  // enough to share out evenly.
  return threads_ == 1 ? 9 : 8;
}

TiledRasterizer::~TiledRasterizer() {
  // Nothing may still write into the target once its owner goes.
  try {
    Finish();
  } catch (...) {
  }
}

void TiledRasterizer::SetThreads(int threads) {
  threads = std::max(1, threads);
  if (threads == threads_) return;
  StopWorkers();
  threads_ = threads;
  // Nothing is queued: the batch kept for reuse takes the new tiles as it
  // is (its grid only ever grows).
  tileShift_ = TileShift();
}

void TiledRasterizer::StopWorkers() {
  struct End {
    TiledRasterizer& self;
    ~End() { self.workers_.reset(); }
  } end{*this};
  Finish();
}

void TiledRasterizer::SetState(const RasterState& state) noexcept {
  front_.SetState(state);
  setupChanged_ = checkStale_ = true;
}

void TiledRasterizer::SetTarget(const PixelView& target, const ClipRect& viewport) noexcept {
  front_.SetTarget(target, viewport);
  setupChanged_ = checkStale_ = true;
}

bool TiledRasterizer::Pending() const noexcept { return (recording_ && !recording_->Empty()) || inFlight_; }

TiledRasterizer::Batch& TiledRasterizer::Ready() {
  if (!recording_) {
    recording_ = spare_ ? std::move(spare_) : std::make_unique<Batch>();
    setupChanged_ = true;
  }
  Batch& batch = *recording_;
  const PixelView& target = front_.Target();
  // The tiles cover the largest target of the batch; a larger one starts
  // a batch of its own.
  const int columns = (target.width + (1 << tileShift_) - 1) >> tileShift_;
  const int rows = (target.height + (1 << tileShift_) - 1) >> tileShift_;
  if (columns > batch.columns || rows > batch.rows) {
    if (!batch.Empty()) {
      Submit();
      return Ready();
    }
    batch.columns = std::max(columns, batch.columns);
    batch.rows = std::max(rows, batch.rows);
    batch.bins.resize(std::size_t(batch.columns) * std::size_t(batch.rows));
    setupChanged_ = true;
  }
  if (setupChanged_ || batch.settings.empty()) {
    if (batch.settings.size() == kBatchStates || batch.destinations.size() == kBatchStates) {
      Submit();
      return Ready();
    }
    // The settings are kept again only when they changed.
    if (batch.settings.empty() || std::memcmp(&batch.settings.back().state, &front_.State(), sizeof(RasterState)) != 0 ||
        batch.settings.back().ops != ops_)
      batch.settings.push_back({front_.State(), ops_});
    const Batch::Destination d{target, front_.Clip()};
    if (batch.destinations.empty() || std::memcmp(&batch.destinations.back(), &d, sizeof d) != 0)
      batch.destinations.push_back(d);
    setupChanged_ = false;
  }
  return batch;
}

void TiledRasterizer::Bin(Batch& batch, Kind kind, Primitive type, std::uint32_t color, const Vertex* v,
                          std::uint32_t first, std::uint32_t count, double minX, double minY, double maxX,
                          double maxY) {
  // A pixel is covered only if its centre lies within the corners snapped
  // to 1/256 pixel, so within 1/512 of the corners themselves.
  constexpr double slack = 1.0 / 256;
  const ClipRect& clip = front_.Clip();
  const double x0 = std::max(double(clip.left), std::ceil(minX - slack));
  const double x1 = std::min(double(clip.right - 1), std::floor(maxX + slack));
  const double y0 = std::max(double(clip.top), std::ceil(minY - slack));
  const double y1 = std::min(double(clip.bottom - 1), std::floor(maxY + slack));
  if (!(x0 <= x1 && y0 <= y1)) return;
  const int tx0 = int(x0) >> tileShift_, tx1 = int(x1) >> tileShift_;
  const int ty0 = int(y0) >> tileShift_, ty1 = int(y1) >> tileShift_;
  const auto settings = std::uint16_t(batch.settings.size() - 1);
  const auto destination = std::uint16_t(batch.destinations.size() - 1);
  for (int ty = ty0; ty <= ty1; ++ty)
    for (int tx = tx0; tx <= tx1; ++tx) {
      Batch::Bin& bin = batch.bins[std::size_t(ty * batch.columns + tx)];
      if (v) {
        first = std::uint32_t(bin.vertices.size());
        bin.vertices.insert(bin.vertices.end(), v, v + count);
      }
      bin.commands.push_back({first, count, settings, destination, kind, type, color});
    }
  ++batch.commands;
}

void TiledRasterizer::Record(Batch& batch, Primitive type, const Vertex* v, std::size_t count) {
  double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
  for (std::size_t i = 0; i < count; ++i) {
    // Triangles with a corner that is no number draw nothing.
    if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y)) continue;
    minX = std::min(minX, double(v[i].x));
    maxX = std::max(maxX, double(v[i].x));
    minY = std::min(minY, double(v[i].y));
    maxY = std::max(maxY, double(v[i].y));
  }
  if (!(minX <= maxX)) return;
  Bin(batch, Kind::Draw, type, 0, v, 0, std::uint32_t(count), minX, minY, maxX, maxY);
}

DrawResult TiledRasterizer::Draw(Primitive type, const Vertex* v, std::size_t count, StageOpSet allowedOps) {
  if (count > 0 && !v) return DrawResult::NoVertices;
  // Without vertices the rasterizer answers for the settings; the answer
  // holds until they change.
  if (checkStale_ || allowedOps != checkedOps_) {
    checked_ = front_.Draw(type, v, 0, allowedOps);
    checkedOps_ = allowedOps;
    checkStale_ = false;
  }
  if (checked_ != DrawResult::Done) return checked_;
  if (!front_.Target().bits || front_.Clip().Empty() || count < 3) return DrawResult::Done;
  if (std::any_of(v, v + count, BeyondGuardBand)) {
    // Cut down to the whole viewport, as drawing on one thread does.
    Finish();
    return front_.Draw(type, v, count, allowedOps);
  }
  if (allowedOps != ops_) {
    ops_ = allowedOps;
    setupChanged_ = true;
  }
  Batch* into = &Ready();
  switch (type) {
    case Primitive::TriangleList:
      // Quads sharing a diagonal stay together, as the rasterizer pairs them.
      for (std::size_t i = 0; i + 2 < count;) {
        const bool quad = i + 5 < count && SameVertex(v[i + 3], v[i + 1]) && SameVertex(v[i + 5], v[i + 2]);
        Record(*into, type, v + i, quad ? 6 : 3);
        i += quad ? 6 : 3;
        if (into->commands >= kBatchCommands) {
          Submit();
          into = &Ready();
        }
      }
      break;
    default:
      // A quad strip, or strips and fans whose triangles depend on each
      // other's place: one command.
      Record(*into, type, v, count);
      if (into->commands >= kBatchCommands) Submit();
      break;
  }
  return DrawResult::Done;
}

void TiledRasterizer::Clear(const ClipRect* rects, std::size_t count, std::uint32_t color) {
  if (!front_.Target().bits || front_.Clip().Empty()) return;
  Batch& batch = Ready();
  double minX, minY, maxX, maxY;
  if (count == 0) {
    const ClipRect& c = front_.Clip();
    minX = c.left, minY = c.top, maxX = c.right - 1, maxY = c.bottom - 1;
  } else {
    minX = minY = std::numeric_limits<double>::infinity();
    maxX = maxY = -minX;
    for (std::size_t i = 0; i < count; ++i) {
      if (rects[i].Empty()) continue;
      minX = std::min(minX, double(rects[i].left));
      minY = std::min(minY, double(rects[i].top));
      maxX = std::max(maxX, double(rects[i].right) - 1);
      maxY = std::max(maxY, double(rects[i].bottom) - 1);
    }
    if (!(minX <= maxX)) return;
  }
  const auto first = std::uint32_t(batch.rects.size());
  batch.rects.insert(batch.rects.end(), rects, rects + count);
  // Whole pixels: no slack needed, but Bin's is harmless.
  Bin(batch, Kind::Clear, Primitive::TriangleList, color, nullptr, first, std::uint32_t(count), minX, minY, maxX, maxY);
  if (batch.commands >= kBatchCommands) Submit();
}

void TiledRasterizer::Submit() {
  if (!recording_ || recording_->Empty()) return;
  Settle();
  std::unique_ptr<Batch> batch = std::move(recording_);
  for (int tile = 0; tile < int(batch->bins.size()); ++tile)
    if (!batch->bins[std::size_t(tile)].commands.empty()) batch->order.push_back(tile);
  std::stable_sort(batch->order.begin(), batch->order.end(), [&](int a, int b) {
    return batch->bins[std::size_t(a)].commands.size() > batch->bins[std::size_t(b)].commands.size();
  });
  if (threads_ > 1 && !workers_) {
    try {
      workers_ = std::make_unique<TileWorkers>(threads_);
    } catch (const std::system_error&) {
      // No threads to be had: the calling thread draws alone.
    }
  }
  const int slots = workers_ ? workers_->Threads() : 1;
  while (int(rasterizers_.size()) < slots) rasterizers_.push_back(std::make_unique<Rasterizer>());
  replay_ = std::make_unique<Replay>(*batch, rasterizers_, tileShift_);
  inFlight_ = std::move(batch);
  if (workers_) {
    workers_->Start(*replay_, int(inFlight_->order.size()));
    return;
  }
  Settle();
}

void TiledRasterizer::Settle() {
  if (!inFlight_) return;
  struct Recycle {
    TiledRasterizer& self;
    ~Recycle() {
      self.inFlight_->Reset();
      self.spare_ = std::move(self.inFlight_);
      self.replay_.reset();
    }
  } recycle{*this};
  if (workers_) {
    workers_->Finish();
    return;
  }
  for (int item = 0; item < int(inFlight_->order.size()); ++item) replay_->Run(0, item);
}

void TiledRasterizer::Finish() {
  Submit();
  Settle();
}

}  // namespace Orvane::System::Raster
