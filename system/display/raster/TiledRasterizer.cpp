#include "system/display/raster/TiledRasterizer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace Orvane::System::Raster {
namespace {

// A batch is handed over once it holds this many commands: little enough
// that the threads start soon after the frame does, enough that handing
// over stays a small part of the work.
constexpr std::size_t kBatchCommands = 4096;
// Drawing alone, the calling thread gains nothing by starting early, and
// the more each tile has to draw at a time, the longer it stays in the
// cache: one thread draws a frame of sprites 1.1 to 1.4x as fast in
// batches of this size as in the small ones.
constexpr std::size_t kBatchCommandsAlone = 65536;
// Each tile a command reaches keeps a copy of it: a batch is handed over
// too once its bins hold this many copies per command it may hold, so that
// draws reaching many tiles do not make it large.
constexpr std::size_t kBinEntriesPerCommand = 4;
// Batches being drawn while the next is recorded; one more waits for the
// oldest. Recording faster than the threads draw gains nothing past this.
constexpr std::size_t kBatchesInFlight = 16;
// Settings kept in one batch (their indices are 16 bits).
constexpr std::size_t kBatchStates = 1 << 16;
// Vertices in one batch (their indices are 32 bits); a draw with more is
// drawn at once.
constexpr std::size_t kBatchVertices = std::size_t(1) << 20;
// How far ahead of its drawing a tile's thread fetches its commands and
// their vertices.
constexpr std::size_t kCommandsAhead = 16;
constexpr std::size_t kVerticesAhead = 8;
// How far ahead of its writes the recording thread claims batch memory.
constexpr std::size_t kWriteAhead = 1024;
// A pixel is covered only if its centre lies within the corners snapped to
// 1/256 pixel, so within 1/512 of the corners themselves.
constexpr double kSlack = 1.0 / 256;

bool SameVertex(const Vertex& a, const Vertex& b) noexcept {
  return a.x == b.x && a.y == b.y && a.diffuse == b.diffuse && a.specular == b.specular && a.u == b.u &&
         a.v == b.v;
}

// The same bits: what the rasterizer is given must be what the draw gave.
bool SameBits(float a, float b) noexcept { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// A corner of an upright quad from two others: its x, colours and u from
// `fromX`, its y and v from `fromY`.
Vertex Corner(const Vertex& fromX, const Vertex& fromY) noexcept {
  return Vertex{fromX.x, fromY.y, fromX.diffuse, fromX.specular, fromX.u, fromY.v};
}

// Whether a strip of four is an upright quad, all of one colour, whose
// corners 1 and 2 follow from corners 0 and 3 (as Corner makes them).
bool UprightQuad(const Vertex* v) noexcept {
  // Every field compared, without a branch for each.
  const auto same = [](const Vertex& a, const Vertex& b) {
    const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    return ((bits(a.x) ^ bits(b.x)) | (bits(a.y) ^ bits(b.y)) | (bits(a.u) ^ bits(b.u)) | (bits(a.v) ^ bits(b.v)) |
            (a.diffuse ^ b.diffuse) | (a.specular ^ b.specular)) == 0;
  };
  // A turned quad fails the first test: it is not kept from the others.
  return SameBits(v[1].x, v[3].x) && same(v[1], Corner(v[3], v[0])) && same(v[2], Corner(v[0], v[3])) &&
         v[3].diffuse == v[0].diffuse && v[3].specular == v[0].specular;
}

// std::floor and std::ceil to int for a value within the guard band: exact
// in double, then truncated from a number that is never negative.
constexpr double kFloorBias = 2 * kGuardBand;
int FloorWithin(float value) noexcept { return int(double(value) + kFloorBias) - int(kFloorBias); }
int CeilWithin(float value) noexcept { return -FloorWithin(-value); }

// std::floor and std::ceil to int, for values within int's range (the
// library's own take longer without SSE 4.1).
int FloorToInt(double value) noexcept {
  const int whole = int(value);
  return whole - (double(whole) > value);
}

int CeilToInt(double value) noexcept {
  const int whole = int(value);
  return whole + (double(whole) < value);
}

// Asks for the cache line `ahead` bytes past `from`, about to be written,
// to be taken from the cores that read it last. The address is worked out
// as a number: it may lie past the memory in use, which a prefetch may
// touch. The compiler's write hint is a read prefetch unless the whole
// build targets newer processors; x86-64 processors without the
// instruction treat it as no operation.
inline void PrefetchForWrite(const void* from, std::size_t ahead) noexcept {
  const auto* at = reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(from) + ahead);
#if defined(__x86_64__)
  asm volatile("prefetchw %0" : : "m"(*at));
#else
  __builtin_prefetch(at, 1);
#endif
}

ClipRect Intersect(const ClipRect& a, const ClipRect& b) noexcept {
  return ClipRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
}

}  // namespace

// An upright quad keeps two of its vertices, corners 0 and 3 (see Corner).
enum class TiledRasterizer::Kind : std::uint8_t { Draw, UprightQuad, Clear };

TiledRasterizer::Bounds TiledRasterizer::BoundsOf(const Vertex* v, std::size_t count) noexcept {
  Bounds b;
  for (std::size_t i = 0; i < count; ++i) b = b.With(v[i]);
  return b;
}

// A thread's rasterizer and the settings it holds. Each is written by its
// own thread alone, on a cache line of its own.
struct alignas(64) TiledRasterizer::Slot {
  std::unique_ptr<Rasterizer> raster = std::make_unique<Rasterizer>();
  // The batch and its settings that `raster` was last given.
  std::uint64_t batch = 0;
  int settings = -1;
};

struct TiledRasterizer::Batch final : TileWorkers::Work {
  struct Settings {
    RasterState state;
    StageOpSet ops;
  };
  struct Destination {
    PixelView target;
    ClipRect viewport;
  };
  struct Command {
    std::uint32_t first;  // vertex (draw) or rectangle (clear) of the batch
    std::uint32_t count;
    std::uint16_t settings;
    std::uint16_t destination;
    Kind kind;
    Primitive type;
    std::uint32_t color;
  };

  // Commands recorded, each once however many tiles it reaches, and the
  // copies of them in the bins.
  std::size_t commandCount = 0;
  std::size_t binEntries = 0;
  // The first vertexCount are in use; the store only grows, so that
  // adding vertices writes nothing else.
  std::vector<Vertex> vertices;
  std::size_t vertexCount = 0;
  std::vector<ClipRect> rects;
  std::vector<Settings> settings;
  std::vector<Destination> destinations;
  // Tiles in rows of `columns`; each bin holds its tile's commands in
  // order, a copy of each, so that a tile's thread reads them in one run.
  int columns = 0, rows = 0;
  std::vector<std::vector<Command>> bins;
  // The tiles with work, the busiest first.
  std::vector<int> order;
  // Set when handed over: the batch's number among all batches (from 1),
  // the tiles' size and the threads' slots.
  std::uint64_t serial = 0;
  int tileShift = 0;
  std::vector<Slot>* slots = nullptr;

  bool Empty() const noexcept { return commandCount == 0; }
  // Whether the batch is to be handed over, for one of at most `commands`.
  bool Full(std::size_t commands) const noexcept {
    return commandCount >= commands || binEntries >= kBinEntriesPerCommand * commands;
  }
  void Reset() noexcept {
    commandCount = 0;
    binEntries = 0;
    vertexCount = 0;
    rects.clear();
    settings.clear();
    destinations.clear();
    for (std::vector<Command>& bin : bins) bin.clear();
    order.clear();
  }

  // Room for `count` more vertices.
  Vertex* AddVertices(std::size_t count) {
    if (count > vertices.size() - vertexCount) vertices.resize(std::max(vertices.size() * 2, vertexCount + count));
    Vertex* added = vertices.data() + vertexCount;
    vertexCount += count;
    return added;
  }

  void Run(int slot, int tile) override {
    const int size = 1 << tileShift;
    const ClipRect area{(tile % columns) * size, (tile / columns) * size, (tile % columns + 1) * size,
                        (tile / columns + 1) * size};
    Slot& own = (*slots)[std::size_t(slot)];
    Rasterizer& raster = *own.raster;
    int destination = -1;
    const std::vector<Command>& bin = bins[std::size_t(tile)];
    for (std::size_t i = 0; i < bin.size(); ++i) {
      // The commands and their vertices are in memory another core wrote:
      // fetched ahead, the commands first and their vertices after.
      if (i + kCommandsAhead < bin.size()) __builtin_prefetch(&bin[i + kCommandsAhead]);
      if (i + kVerticesAhead < bin.size()) {
        const Command& ahead = bin[i + kVerticesAhead];
        if (ahead.kind != Kind::Clear) {
          const char* from = reinterpret_cast<const char*>(vertices.data() + ahead.first);
          const char* to = reinterpret_cast<const char*>(vertices.data() + ahead.first + ahead.count);
          for (; from < to; from += 64) __builtin_prefetch(from);
          __builtin_prefetch(to - 1);
        }
      }
      const Command& c = bin[i];
      if (own.batch != serial || own.settings != c.settings) {
        // Settings set again would make the rasterizer choose its routines
        // again: only when they differ from the ones it holds.
        const RasterState& state = settings[c.settings].state;
        if (std::memcmp(&raster.State(), &state, sizeof state) != 0) raster.SetState(state);
        own.batch = serial;
        own.settings = c.settings;
      }
      if (c.destination != destination) {
        destination = c.destination;
        const Destination& d = destinations[c.destination];
        raster.SetTarget(d.target, Intersect(d.viewport, area));
      }
      switch (c.kind) {
        case Kind::Draw: raster.Draw(c.type, vertices.data() + c.first, c.count, settings[c.settings].ops); break;
        case Kind::UprightQuad: {
          const Vertex& a = vertices[c.first];
          const Vertex& b = vertices[c.first + 1];
          const Vertex quad[4] = {a, Corner(b, a), Corner(a, b), b};
          raster.Draw(Primitive::TriangleStrip, quad, 4, settings[c.settings].ops);
          break;
        }
        case Kind::Clear: raster.Clear(rects.data() + c.first, c.count, c.color); break;
      }
    }
  }
};

TiledRasterizer::TiledRasterizer(int threads, int tileShift)
    : threads_(std::max(1, threads)), givenShift_(tileShift > 0 ? std::clamp(tileShift, 2, 12) : 0),
      tileShift_(TileShift()) {}

int TiledRasterizer::TileShift() const noexcept {
  if (givenShift_ > 0) return givenShift_;
  // Each tile a sprite reaches sets it up once more: tiles as small as
  // share out evenly, of 256 KiB at 32 bits a pixel (a quarter of a core's
  // L2 cache), which suits one thread as well.
  return 8;
}

TiledRasterizer::~TiledRasterizer() {
  // Nothing may still write into the target once its owner goes.
  try {
    Finish();
  } catch (...) {
  }
  // Should finishing have failed, the threads end before the batches they
  // may still read.
  workers_.reset();
  Reclaim(true);
}

void TiledRasterizer::SetThreads(int threads) {
  threads = std::max(1, threads);
  if (threads == threads_) return;
  StopWorkers();
  threads_ = threads;
  // Alone, one batch is drawn while none is queued: the spares the threads
  // had in flight would only hold memory.
  if (threads_ == 1 && spare_.size() > 1) spare_.erase(spare_.begin(), spare_.end() - 1);
  // Nothing is queued: the batches kept for reuse take the new tiles as
  // they are (their grids only ever grow).
  tileShift_ = TileShift();
}

void TiledRasterizer::StopWorkers() {
  struct End {
    TiledRasterizer& self;
    ~End() {
      self.workers_.reset();
      self.Reclaim(true);
    }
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

std::size_t TiledRasterizer::BatchCommands() const noexcept {
  return threads_ > 1 ? kBatchCommands : kBatchCommandsAlone;
}

bool TiledRasterizer::Pending() const noexcept {
  return (recording_ && !recording_->Empty()) || !inFlight_.empty();
}

TiledRasterizer::Batch& TiledRasterizer::Ready() {
  // Nothing to look at until the settings or the target change.
  if (recording_ && !setupChanged_) return *recording_;
  if (!recording_) {
    if (spare_.empty()) {
      recording_ = std::make_unique<Batch>();
    } else if (workers_) {
      recording_ = std::move(spare_.front());
      spare_.pop_front();
    } else {
      // Drawing alone, the batch just drawn is the one still in the cache.
      recording_ = std::move(spare_.back());
      spare_.pop_back();
    }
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

bool TiledRasterizer::Bin(Batch& batch, Kind kind, Primitive type, std::uint32_t color, std::uint32_t first,
                          std::uint32_t count, double minX, double minY, double maxX, double maxY) {
  // Held near the viewport first, whole pixels fit an int.
  const ClipRect& clip = front_.Clip();
  const auto near = [](double value, int low, int high) {
    return std::clamp(value, double(low) - 1, double(high) + 1);
  };
  const int x0 = std::max(clip.left, CeilToInt(near(minX - kSlack, clip.left, clip.right)));
  const int x1 = std::min(clip.right - 1, FloorToInt(near(maxX + kSlack, clip.left, clip.right)));
  const int y0 = std::max(clip.top, CeilToInt(near(minY - kSlack, clip.top, clip.bottom)));
  const int y1 = std::min(clip.bottom - 1, FloorToInt(near(maxY + kSlack, clip.top, clip.bottom)));
  if (!(x0 <= x1 && y0 <= y1)) return false;
  File(batch, kind, type, color, first, count, x0, y0, x1, y1);
  return true;
}

void TiledRasterizer::File(Batch& batch, Kind kind, Primitive type, std::uint32_t color, std::uint32_t first,
                           std::uint32_t count, int x0, int y0, int x1, int y1) {
  const int tx0 = x0 >> tileShift_, tx1 = x1 >> tileShift_;
  const int ty0 = y0 >> tileShift_, ty1 = y1 >> tileShift_;
  const Batch::Command command{first, count, std::uint16_t(batch.settings.size() - 1),
                               std::uint16_t(batch.destinations.size() - 1), kind, type, color};
  ++batch.commandCount;
  const auto add = [&](int tx, int ty) {
    std::vector<Batch::Command>& bin = batch.bins[std::size_t(ty * batch.columns + tx)];
    bin.push_back(command);
    ++batch.binEntries;
    PrefetchForWrite(bin.data() + bin.size(), 64);
  };
  // Most sprites lie within one tile.
  if (((tx0 ^ tx1) | (ty0 ^ ty1)) == 0) {
    add(tx0, ty0);
    return;
  }
  for (int ty = ty0; ty <= ty1; ++ty)
    for (int tx = tx0; tx <= tx1; ++tx) add(tx, ty);
}

bool TiledRasterizer::Record(Batch& batch, Kind kind, Primitive type, std::uint32_t first, std::uint32_t count,
                             const Bounds& bounds) {
  if (!(bounds.minX <= bounds.maxX)) return false;
  // Corners within the guard band. The pixels from the floor of the least
  // corner to the ceiling of the greatest take in those within the slack:
  // at most a column or row more, which the tiles clip away.
  const ClipRect& clip = front_.Clip();
  const int x0 = std::max(clip.left, FloorWithin(bounds.minX));
  const int x1 = std::min(clip.right - 1, CeilWithin(bounds.maxX));
  const int y0 = std::max(clip.top, FloorWithin(bounds.minY));
  const int y1 = std::min(clip.bottom - 1, CeilWithin(bounds.maxY));
  if (!(x0 <= x1 && y0 <= y1)) return false;
  File(batch, kind, type, 0, first, count, x0, y0, x1, y1);
  return true;
}

DrawResult TiledRasterizer::Draw(Primitive type, const Vertex* v, std::size_t count, StageOpSet allowedOps) {
  return DrawConverted(type, v, count, allowedOps, [](const Vertex& from, Vertex& to) { to = from; });
}

Vertex* TiledRasterizer::Open(Primitive type, std::size_t count, StageOpSet allowedOps, DrawResult& answer) {
  // Without vertices the rasterizer answers for the settings; the answer
  // holds until they change.
  if (checkStale_ || allowedOps != checkedOps_) {
    checked_ = front_.Draw(type, nullptr, 0, allowedOps);
    checkedOps_ = allowedOps;
    checkStale_ = false;
  }
  answer = checked_;
  if (checked_ != DrawResult::Done) return nullptr;
  if (!front_.Target().bits || front_.Clip().Empty() || count < 3) return nullptr;
  if (allowedOps != ops_) {
    ops_ = allowedOps;
    setupChanged_ = true;
  }
  Batch* batch = &Ready();
  if (count > kBatchVertices - batch->vertexCount) {
    if (count > kBatchVertices) {
      // Too many for any batch: drawn at once, from scratch_ (see Close).
      Finish();
      scratch_.resize(count);
      return scratch_.data();
    }
    Submit();
    batch = &Ready();
  }
  Vertex* into = batch->AddVertices(count);
  // The batch's memory was last read by other threads: asked back ahead
  // of the writes.
  PrefetchForWrite(into, kWriteAhead);
  PrefetchForWrite(into, kWriteAhead + 64);
  return into;
}

DrawResult TiledRasterizer::Close(Primitive type, std::size_t count, StageOpSet allowedOps, const Bounds& whole) {
  if (count > kBatchVertices) return front_.Draw(type, scratch_.data(), count, allowedOps);
  Batch* batch = recording_.get();
  std::size_t first = batch->vertexCount - count;
  const Vertex* v = batch->vertices.data() + first;
  if (whole.beyond) {
    // Cut down to the whole viewport, as drawing on one thread does.
    scratch_.assign(v, v + count);
    batch->vertexCount = first;
    Finish();
    return front_.Draw(type, scratch_.data(), count, allowedOps);
  }
  switch (type) {
    case Primitive::TriangleList:
      // Quads sharing a diagonal stay together, as the rasterizer pairs them.
      for (std::size_t i = 0; i + 2 < count;) {
        const Vertex* at = batch->vertices.data() + first + i;
        const bool quad = i + 5 < count && SameVertex(at[3], at[1]) && SameVertex(at[5], at[2]);
        const std::size_t n = quad ? 6 : 3;
        Record(*batch, Kind::Draw, type, std::uint32_t(first + i), std::uint32_t(n), BoundsOf(at, n));
        i += n;
        if (batch->Full(BatchCommands()) && i + 2 < count) {
          // A long list is handed over in parts; the rest goes on in the
          // next batch.
          const Vertex* rest = batch->vertices.data() + first + i;
          scratch_.assign(rest, rest + (count - i));
          batch->vertexCount = first + i;
          Submit();
          batch = &Ready();
          first = batch->vertexCount;
          std::copy(scratch_.begin(), scratch_.end(), batch->AddVertices(scratch_.size()));
          count -= i;
          i = 0;
        }
      }
      break;
    default: {
      // A quad strip, or strips and fans whose triangles depend on each
      // other's place: one command. An upright quad (a sprite) keeps half
      // its vertices, so that the tiles read half as much.
      const bool upright = type == Primitive::TriangleStrip && count == 4 && UprightQuad(v);
      if (upright) {
        // Field by field: the corner was just stored so, and a wider read
        // of it would wait for all of those stores to land.
        const volatile Vertex& last = v[3];
        Vertex& second = batch->vertices[first + 1];
        second.x = last.x;
        second.y = last.y;
        second.diffuse = last.diffuse;
        second.specular = last.specular;
        second.u = last.u;
        second.v = last.v;
        batch->vertexCount = first + 2;
      }
      if (!Record(*batch, upright ? Kind::UprightQuad : Kind::Draw, type, std::uint32_t(first),
                  std::uint32_t(upright ? 2 : count), whole))
        batch->vertexCount = first;
      break;
    }
  }
  if (batch->Full(BatchCommands())) Submit();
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
  Bin(batch, Kind::Clear, Primitive::TriangleList, color, first, std::uint32_t(count), minX, minY, maxX, maxY);
  if (batch.Full(BatchCommands())) Submit();
}

void TiledRasterizer::Submit() {
  if (!recording_) return;
  if (recording_->Empty()) {
    // Vertices of draws that touched no tile.
    recording_->Reset();
    setupChanged_ = true;
    return;
  }
  if (inFlight_.size() >= kBatchesInFlight) {
    workers_->Wait(inFlight_.front().second);
    Reclaim(false);
  }
  std::unique_ptr<Batch> batch = std::move(recording_);
  for (int tile = 0; tile < int(batch->bins.size()); ++tile)
    if (!batch->bins[std::size_t(tile)].empty()) batch->order.push_back(tile);
  std::stable_sort(batch->order.begin(), batch->order.end(), [&](int a, int b) {
    return batch->bins[std::size_t(a)].size() > batch->bins[std::size_t(b)].size();
  });
  if (threads_ > 1 && !workers_) {
    try {
      workers_ = std::make_unique<TileWorkers>(threads_);
    } catch (const std::system_error&) {
      // No threads to be had: the calling thread draws alone.
    }
  }
  const std::size_t slots = workers_ ? std::size_t(workers_->Threads()) : 1;
  // Only while no batch is drawn: the threads read the slots.
  if (slots_.size() < slots) slots_.resize(slots);
  batch->serial = ++batchSerial_;
  batch->tileShift = tileShift_;
  batch->slots = &slots_;
  if (workers_) {
    const std::uint64_t number = workers_->Post(*batch, batch->order.data(), batch->order.size());
    inFlight_.emplace_back(std::move(batch), number);
    Reclaim(false);
    return;
  }
  // One thread: the tiles in turn; a tile that fails leaves the others to
  // be drawn, and its failure is the answer.
  struct Recycle {
    TiledRasterizer& self;
    std::unique_ptr<Batch>& batch;
    ~Recycle() {
      batch->Reset();
      self.spare_.push_back(std::move(batch));
    }
  } recycle{*this, batch};
  std::exception_ptr failure;
  for (const int tile : batch->order) {
    try {
      batch->Run(0, tile);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void TiledRasterizer::Reclaim(bool all) {
  while (!inFlight_.empty() && (all || !workers_ || workers_->Done(inFlight_.front().second))) {
    std::unique_ptr<Batch> batch = std::move(inFlight_.front().first);
    inFlight_.pop_front();
    batch->Reset();
    spare_.push_back(std::move(batch));
  }
}

void TiledRasterizer::Settle() {
  if (inFlight_.empty()) return;
  struct Recycle {
    TiledRasterizer& self;
    ~Recycle() { self.Reclaim(true); }
  } recycle{*this};
  workers_->Wait(inFlight_.back().second);
}

void TiledRasterizer::Finish() {
  Submit();
  Settle();
}

}  // namespace Orvane::System::Raster
