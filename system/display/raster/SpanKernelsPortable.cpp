// The sprite span routines in plain C++, for CPUs without the vector
// routines (and to check them against): four pixels a block, each
// operation a loop over the lanes of a 16-byte value, which the compiler
// may vectorize for the machine it builds for.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "system/display/raster/SpanKernel.h"

namespace Orvane::System::Raster::Portable {
namespace {

struct Isa {
  struct V {
    std::uint8_t bytes[16];
  };
  using Greyer = ArithmeticGreyer<Isa>;
  static constexpr int kPixels = 4;

  template <class T>
  using Lanes = std::array<T, 16 / sizeof(T)>;
  template <class T>
  static Lanes<T> As(const V& v) noexcept {
    Lanes<T> lanes;
    std::memcpy(lanes.data(), v.bytes, 16);
    return lanes;
  }
  template <class T>
  static V From(const Lanes<T>& lanes) noexcept {
    V v;
    std::memcpy(v.bytes, lanes.data(), 16);
    return v;
  }
  template <class T, class F>
  static V Map(const V& a, const V& b, F f) noexcept {
    Lanes<T> x = As<T>(a);
    const Lanes<T> y = As<T>(b);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = T(f(x[i], y[i]));
    return From(x);
  }

  static V Zero() noexcept { return V{}; }
  static V Load(const void* p) noexcept {
    V v;
    std::memcpy(v.bytes, p, 16);
    return v;
  }
  static void Store(void* p, const V& v) noexcept { std::memcpy(p, v.bytes, 16); }
  static V LoadPartial(const void* p, int n) noexcept {
    V v{};
    std::memcpy(v.bytes, p, 4 * std::size_t(n));
    return v;
  }
  static void StorePartial(void* p, const V& v, int n) noexcept { std::memcpy(p, v.bytes, 4 * std::size_t(n)); }

  static V Or(const V& a, const V& b) noexcept { return Map<std::uint32_t>(a, b, [](auto x, auto y) { return x | y; }); }
  static V And(const V& a, const V& b) noexcept { return Map<std::uint32_t>(a, b, [](auto x, auto y) { return x & y; }); }
  static V Sub32(const V& a, const V& b) noexcept {
    return Map<std::uint32_t>(a, b, [](std::uint32_t x, std::uint32_t y) { return x - y; });
  }
  static V Add16(const V& a, const V& b) noexcept {
    return Map<std::uint16_t>(a, b, [](std::uint16_t x, std::uint16_t y) { return std::uint32_t(x) + y; });
  }
  static V Sub16(const V& a, const V& b) noexcept {
    return Map<std::uint16_t>(a, b, [](std::uint16_t x, std::uint16_t y) { return std::uint32_t(x) - y; });
  }
  static V Mul16(const V& a, const V& b) noexcept {
    return Map<std::uint16_t>(a, b, [](std::uint16_t x, std::uint16_t y) { return std::uint32_t(x) * y; });
  }
  static V MulHi16(const V& a, const V& b) noexcept {
    return Map<std::uint16_t>(a, b, [](std::uint16_t x, std::uint16_t y) { return (std::uint32_t(x) * y) >> 16; });
  }
  static V Min16(const V& a, const V& b) noexcept {
    return Map<std::int16_t>(a, b, [](std::int16_t x, std::int16_t y) { return std::min(x, y); });
  }
  static V Set16(int value) noexcept {
    Lanes<std::uint16_t> lanes;
    lanes.fill(std::uint16_t(value));
    return From(lanes);
  }
  static V Set32(std::uint32_t value) noexcept {
    Lanes<std::uint32_t> lanes;
    lanes.fill(value);
    return From(lanes);
  }
  static V Pattern16(const std::uint16_t (&c)[4]) noexcept {
    Lanes<std::uint16_t> lanes;
    for (std::size_t i = 0; i < lanes.size(); ++i) lanes[i] = c[i % 4];
    return From(lanes);
  }
  // The bytes of the first (Lo) or last (Hi) two pixels as 16-bit lanes.
  static V UnpackLo8(const V& a, const V&) noexcept { return Widen8(a, 0); }
  static V UnpackHi8(const V& a, const V&) noexcept { return Widen8(a, 8); }
  static V Widen8(const V& a, int first) noexcept {
    Lanes<std::uint16_t> lanes;
    for (std::size_t i = 0; i < lanes.size(); ++i) lanes[i] = a.bytes[std::size_t(first) + i];
    return From(lanes);
  }
  static V PackUs16(const V& lo, const V& hi) noexcept {
    const Lanes<std::int16_t> a = As<std::int16_t>(lo), b = As<std::int16_t>(hi);
    V v;
    for (std::size_t i = 0; i < 8; ++i) {
      v.bytes[i] = std::uint8_t(std::clamp<int>(a[i], 0, 255));
      v.bytes[8 + i] = std::uint8_t(std::clamp<int>(b[i], 0, 255));
    }
    return v;
  }
  static V BroadcastAlpha16(const V& a) noexcept {
    Lanes<std::uint16_t> lanes = As<std::uint16_t>(a);
    for (std::size_t i = 0; i < lanes.size(); ++i) lanes[i] = lanes[i | 3];
    return From(lanes);
  }
  static bool AllAlphaZero(const V& pixels) noexcept {
    return (pixels.bytes[3] | pixels.bytes[7] | pixels.bytes[11] | pixels.bytes[15]) == 0;
  }
  static bool AllAlphaFull(const V& pixels) noexcept {
    return (pixels.bytes[3] & pixels.bytes[7] & pixels.bytes[11] & pixels.bytes[15]) == 0xFF;
  }
  // Each pixel's sum of its four lanes' signed products with w, as 32-bit
  // lanes in pixel order (`lo` the first two pixels).
  static V MaddPixels(const V& lo, const V& hi, const V& w) noexcept {
    const Lanes<std::int16_t> weights = As<std::int16_t>(w);
    Lanes<std::int32_t> sums{};
    for (std::size_t half = 0; half < 2; ++half) {
      const Lanes<std::int16_t> x = As<std::int16_t>(half == 0 ? lo : hi);
      for (std::size_t i = 0; i < x.size(); ++i) sums[2 * half + i / 4] += std::int32_t(x[i]) * weights[i];
    }
    return From(sums);
  }
  static V Add32(const V& a, const V& b) noexcept {
    return Map<std::uint32_t>(a, b, [](std::uint32_t x, std::uint32_t y) { return x + y; });
  }
  // Each 32-bit lane: the sum of its two 16-bit lanes' signed products.
  static V Madd16(const V& a, const V& b) noexcept {
    const Lanes<std::int16_t> x = As<std::int16_t>(a), y = As<std::int16_t>(b);
    Lanes<std::int32_t> sums;
    for (std::size_t i = 0; i < sums.size(); ++i)
      sums[i] = std::int32_t(x[2 * i]) * y[2 * i] + std::int32_t(x[2 * i + 1]) * y[2 * i + 1];
    return From(sums);
  }
  // (a + b + 1) / 2 in each byte.
  static V Average8(const V& a, const V& b) noexcept {
    V v;
    for (std::size_t i = 0; i < 16; ++i) v.bytes[i] = std::uint8_t((a.bytes[i] + b.bytes[i] + 1) >> 1);
    return v;
  }
  // The high byte of each 16-bit lane.
  static V HighBytes16(const V& a) noexcept {
    return Map<std::uint16_t>(a, a, [](std::uint16_t x, std::uint16_t) { return x >> 8; });
  }
  static V Clamp32(const V& a, int low, int high) noexcept {
    Lanes<std::int32_t> lanes = As<std::int32_t>(a);
    for (auto& lane : lanes) lane = std::clamp(lane, low, high);
    return From(lanes);
  }
  // 32-bit lanes below 256: the value in each of the three low bytes.
  static V Grey3(const V& g) noexcept {
    return Map<std::uint32_t>(g, g, [](std::uint32_t x, std::uint32_t) { return x * 0x010101u; });
  }
  // Four R5G6B5 pixels, each in the four 16-bit lanes of its pixel.
  static void Spread565(const void* p, V& lo, V& hi) noexcept {
    std::uint16_t pixels[kPixels];
    std::memcpy(pixels, p, sizeof pixels);
    Lanes<std::uint16_t> a, b;
    for (std::size_t i = 0; i < a.size(); ++i) {
      a[i] = pixels[i / 4];
      b[i] = pixels[2 + i / 4];
    }
    lo = From(a);
    hi = From(b);
  }
  static void Spread565Partial(const void* p, int n, V& lo, V& hi) noexcept {
    std::uint16_t padded[kPixels] = {};
    std::memcpy(padded, p, sizeof(std::uint16_t) * std::size_t(n));
    Spread565(padded, lo, hi);
  }
  // 32-bit lanes below 0x10000 as 16-bit values in the first eight bytes.
  static V PackLow16(const V& v) noexcept {
    const Lanes<std::uint32_t> x = As<std::uint32_t>(v);
    Lanes<std::uint16_t> out{};
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = std::uint16_t(x[i]);
    return From(out);
  }
  static void Store565(void* p, const V& v) noexcept { std::memcpy(p, v.bytes, 2 * kPixels); }
  static void Store565Partial(void* p, const V& v, int n) noexcept { std::memcpy(p, v.bytes, 2 * std::size_t(n)); }

  // Texels read one at a time, four pixels a step.
  class Gatherer {
   public:
    // The next pixel of a row and where the walks start.
    struct Walks {
      const GatherRow* row;
      int pixel;
    };

    Gatherer(const TexelSource& source, const TexelSteps& steps) noexcept : source_(source), steps_(steps) {}

    Walks Start(const GatherRow& row) const noexcept { return Walks{&row, 0}; }

    // The texels of the next `count` (at most four) pixels by one walk, or
    // (walk < 0) by the first before lane `split` and the second from
    // there; lanes past `count` are zero.
    V Fetch(Walks& w, int walk, int split, int count) const noexcept {
      std::uint32_t texels[kPixels] = {};
      for (int lane = 0; lane < count; ++lane) {
        const int k = walk >= 0 ? walk : lane < split ? 0 : 1;
        const std::uint32_t i = std::uint32_t(w.pixel + lane);
        const std::uint32_t u = std::uint32_t(w.row->u[k]) + i * std::uint32_t(steps_.du[k]);
        const std::uint32_t v = std::uint32_t(w.row->v[k]) + i * std::uint32_t(steps_.dv[k]);
        const int x = (std::int32_t(u) >> 16) & source_.uMask, y = (std::int32_t(v) >> 16) & source_.vMask;
        std::memcpy(&texels[lane], source_.bits + std::ptrdiff_t(y) * source_.pitch + std::ptrdiff_t(x) * 4, 4);
      }
      w.pixel += kPixels;
      return Load(texels);
    }

   private:
    TexelSource source_;
    TexelSteps steps_;
  };
};

}  // namespace

SpanKernel Select(const SpanKind& kind) noexcept { return SelectFor<Isa>(kind); }

GatherKernel SelectGather(const SpanKind& kind) noexcept { return SelectGatherFor<Isa>(kind); }

}  // namespace Orvane::System::Raster::Portable
