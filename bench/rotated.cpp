// Rotated sprites. First, 32x32 sprites at random angles (tinted, faded,
// source-over, point-sampled) into a 640x480 target, beside their limit
// peer: a plain point-sampled affine loop filling the whole target from a
// 256x256 texture turned 30 degrees, left to the compiler's vectorizer with
// AVX2 on. Then the cost of one rotated sprite against its size (8 to 512),
// fitted as a fixed cost plus a cost per pixel, beside the same fit for
// axis-aligned sprites.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/LibraryDevice.h"
#include "bench/PairedRuns.h"
#include "bench/SpriteScene.h"
#include "system/display/raster/RasterThreads.h"

using namespace Orvane;

namespace {

constexpr int kRepetitions = 7;
constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// The limit peer: per pixel, step u and v in 16.16 fixed point, fetch with
// wrap-around, modulate by a colour, blend source-over.

// GCC vectorizes it at O3 only; Clang does at O2 and has no per-function
// optimisation level.
#if defined(__clang__) && defined(__x86_64__)
#define AFFINE_TARGET __attribute__((target("avx2")))
#elif defined(__clang__)
#define AFFINE_TARGET
#elif defined(__x86_64__)
#define AFFINE_TARGET __attribute__((target("avx2"), optimize("O3")))
#else
#define AFFINE_TARGET __attribute__((optimize("O3")))
#endif

AFFINE_TARGET void AffineFill(std::uint32_t* __restrict dst, int width, int height, const std::uint32_t* __restrict texels,
                              std::int32_t u0, std::int32_t v0, std::int32_t dudx, std::int32_t dvdx,
                              std::int32_t dudy, std::int32_t dvdy, std::uint32_t colour) {
  const std::uint32_t m[4] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, colour >> 24};
  auto div255 = [](std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; };
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = dst + std::ptrdiff_t(y) * width;
    const std::int32_t ru = u0 + y * dudy, rv = v0 + y * dvdy;
    for (int x = 0; x < width; ++x) {
      const std::int32_t u = ru + x * dudx, v = rv + x * dvdx;
      const std::uint32_t t = texels[((v >> 16) & 255) * 256 + ((u >> 16) & 255)], d = row[x];
      const std::uint32_t a = div255((t >> 24) * m[3]);
      std::uint32_t out = 0xFF000000u;
      for (int ch = 0; ch < 3; ++ch) {
        const std::uint32_t s = div255(((t >> (8 * ch)) & 0xFF) * m[ch]);
        out |= div255(s * a + ((d >> (8 * ch)) & 0xFF) * (255 - a)) << (8 * ch);
      }
      row[x] = out;
    }
  }
}

class AffinePeer {
 public:
  static constexpr int kWidth = 640, kHeight = 480;
  AffinePeer() : target_(std::size_t(kWidth) * kHeight, 0xFF203040u), texels_(Bench::MakeTexels(256)) {}
  void Draw() {
    const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    const auto fixed = [](double v) { return std::int32_t(std::lround(v * 65536)); };
    AffineFill(target_.data(), kWidth, kHeight, texels_.data(), 0, 0, fixed(c), fixed(s), fixed(-s), fixed(c),
               0xC0FFD0A0u);
  }
  static double Pixels() { return double(kWidth) * kHeight; }

 private:
  std::vector<std::uint32_t> target_, texels_;
};

// ---------------------------------------------------------------------------
// Sprites on a library device.

// A scene of the benchmarks' sprites, drawn the way the graphic device
// draws them.
class LibraryScene {
 public:
  LibraryScene(int width, int height, int size, bool rotated, int count)
      : scene_(Bench::MakeSpriteScene(width, height, size, rotated, std::size_t(count))),
        device_(width, height, 32, Bench::Block::Texture, false) {
    ready_ = device_.Ready() && device_.Bind(Bench::MakeTexels(size), size, size);
  }
  bool Ready() const { return ready_; }
  void Draw() {
    device_.Device()->BeginScene();
    for (const Bench::Sprite& s : scene_.sprites) {
      float px[4], py[4];
      Bench::Corners(s, scene_.size, px, py);
      device_.Render(px, py, s.tint, 0);
    }
    device_.Device()->EndScene();
  }
  double Pixels() const { return scene_.Pixels(); }
  double Sprites() const { return double(scene_.sprites.size()); }

 private:
  Bench::SpriteScene scene_;
  Bench::LibraryDevice device_;
  bool ready_ = false;
};

// Least squares of seconds per sprite against pixels per sprite, each size
// weighed by its relative error (the small sizes carry the fixed cost):
// the fixed cost (intercept) and the cost per pixel (slope).
std::pair<double, double> Fit(const std::vector<double>& pixels, const std::vector<double>& seconds) {
  double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const double w = 1 / (seconds[i] * seconds[i]);
    sw += w, sx += w * pixels[i], sy += w * seconds[i], sxx += w * pixels[i] * pixels[i], sxy += w * pixels[i] * seconds[i];
  }
  const double slope = (sw * sxy - sx * sy) / (sw * sxx - sx * sx);
  return {(sy - slope * sx) / sw, slope};
}

}  // namespace

int main() {
  // One thread, like the peer: the figures compare per-core speed.
  Orvane::System::Raster::SetRasterThreads(1);
  AffinePeer peer;
  LibraryScene rotated32(AffinePeer::kWidth, AffinePeer::kHeight, 32, true, (1 << 20) / (32 * 32));
  LibraryScene aligned32(AffinePeer::kWidth, AffinePeer::kHeight, 32, false, (1 << 20) / (32 * 32));
  if (!rotated32.Ready() || !aligned32.Ready()) {
    std::fprintf(stderr, "no 3-D device\n");
    return 1;
  }
  std::printf("rotated: Mpix/s, %d repetitions interleaved with the peer (ours first)\n", kRepetitions);
  Bench::Report("rotated.32.vs_affine_loop",
                Bench::RunPair([&] { rotated32.Draw(); }, rotated32.Pixels(), [&] { peer.Draw(); },
                               AffinePeer::Pixels(), kRepetitions),
                "Mpix/s", 1e-6, 1.2);
  Bench::Report("aligned.32.vs_affine_loop",
                Bench::RunPair([&] { aligned32.Draw(); }, aligned32.Pixels(), [&] { peer.Draw(); },
                               AffinePeer::Pixels(), kRepetitions),
                "Mpix/s", 1e-6, 0.0);

  // The scaling fit: sizes 8..512 on a target that holds a turned 512.
  std::printf("scaling: ns per sprite against its size, fit as fixed + pixels x per-pixel, %d repetitions "
              "(each size rotated, then aligned)\n",
              kRepetitions);
  const int sizes[] = {8, 16, 32, 64, 128, 256, 512};
  std::vector<LibraryScene> scenes[2];
  for (int kind = 0; kind < 2; ++kind)
    for (int size : sizes) scenes[kind].emplace_back(1024, 768, size, kind == 0, std::max(16, (1 << 21) / (size * size)));
  std::vector<double> fixedCost[2], perPixel[2];
  std::vector<std::vector<double>> nsPerSprite[2];
  for (auto& kind : nsPerSprite) kind.resize(std::size(sizes));
  for (int repetition = 0; repetition < kRepetitions; ++repetition) {
    std::vector<double> pixels[2], seconds[2];
    for (std::size_t i = 0; i < std::size(sizes); ++i)
      for (int kind = 0; kind < 2; ++kind) {
        LibraryScene& scene = scenes[kind][i];
        const int calls = Bench::CallsFor([&] { scene.Draw(); }, 0.02);
        pixels[kind].push_back(double(sizes[i]) * sizes[i]);
        seconds[kind].push_back(Bench::Seconds([&] { scene.Draw(); }, calls) / calls / scene.Sprites());
        nsPerSprite[kind][i].push_back(seconds[kind].back() * 1e9);
      }
    for (int kind = 0; kind < 2; ++kind) {
      const auto [fixed, slope] = Fit(pixels[kind], seconds[kind]);
      fixedCost[kind].push_back(fixed * 1e9);
      perPixel[kind].push_back(slope * 1e9);
    }
  }
  for (int kind = 0; kind < 2; ++kind) {
    std::printf("%s.ns_per_sprite", kind == 0 ? "rotated" : "aligned");
    for (std::size_t i = 0; i < std::size(sizes); ++i) std::printf(" %d:%.0f", sizes[i], Bench::Median(nsPerSprite[kind][i]));
    std::printf("\n");
  }
  for (int kind = 0; kind < 2; ++kind) {
    const auto& f = fixedCost[kind];
    std::printf("%s.fixed_ns_per_sprite %.0f [%.0f..%.0f]%s  per_pixel_ns %.3f  each:", kind == 0 ? "rotated" : "aligned",
                Bench::Median(f), *std::min_element(f.begin(), f.end()), *std::max_element(f.begin(), f.end()),
                kind == 0 ? (Bench::Median(f) <= 250 ? " (goal <= 250: met)" : " (goal <= 250: MISSED)") : "",
                Bench::Median(perPixel[kind]));
    for (double x : f) std::printf(" %.0f", x);
    std::printf("\n");
  }
  return 0;
}
