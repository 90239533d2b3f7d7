// A frame spread over threads: 100k 32x32 sprites into a 1920x1080 target,
// upright and turned, drawn by 1, 2, 4 and 8 threads in turn in each
// repetition; beside them one thread drawing the same density of sprites
// into 640x480, to show what the larger target costs per pixel.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/Harness.h"
#include "bench/SpriteScene.h"
#include "system/display/raster/RasterThreads.h"

using namespace Orvane;

namespace {

constexpr std::size_t kSprites = 100000;
constexpr int kThreadCounts[] = {1, 2, 4, 8};

}  // namespace

int main() {
  using Orvane::System::Raster::SetRasterThreads;
  for (const bool rotated : {false, true}) {
    const Bench::SpriteScene large = Bench::MakeSpriteScene(1920, 1080, 32, rotated, kSprites);
    const Bench::SpriteScene small =
        Bench::MakeSpriteScene(640, 480, 32, rotated, kSprites * 640 * 480 / (1920 * 1080));
    Bench::DeviceScene largeDevice, smallDevice;
    if (!largeDevice.Open(large.width, large.height) || !smallDevice.Open(small.width, small.height)) {
      std::fprintf(stderr, "threads: no 3-D device\n");
      return 1;
    }
    const auto largeTexture = largeDevice.Texture(32), smallTexture = smallDevice.Texture(32);
    largeDevice.Bind(largeTexture.Get());
    smallDevice.Bind(smallTexture.Get());

    std::vector<Bench::Contender> contenders;
    for (const int n : kThreadCounts)
      contenders.push_back({"threads" + std::to_string(n), [&, n] {
                              SetRasterThreads(n);
                              largeDevice.Draw(large);
                            }});
    contenders.push_back({"640x480.threads1", [&] {
                            SetRasterThreads(1);
                            smallDevice.Draw(small);
                          }});
    const auto t = Bench::Interleave(contenders);
    SetRasterThreads(0);

    const std::string figure = std::string("frame.1920x1080.") + (rotated ? "rotated" : "aligned") + ".32";
    for (std::size_t i = 0; i < std::size(kThreadCounts); ++i) {
      std::vector<double> rates, frames;
      for (double s : t[i].wall) rates.push_back(large.Pixels() / s / 1e6), frames.push_back(s * 1e3);
      Bench::PrintValue(figure + "." + t[i].name, rates, "Mpix/s", "%.0f");
      Bench::PrintValue(figure + "." + t[i].name + ".frame", frames, "ms", "%.1f");
      // What the game's thread spends of it, recording the draws included.
      std::vector<double> own;
      for (double s : t[i].threadCpu) own.push_back(s * 1e3);
      Bench::PrintValue(figure + "." + t[i].name + ".calling_thread_cpu", own, "ms", "%.1f");
    }
    for (std::size_t i = 1; i < std::size(kThreadCounts); ++i) {
      Bench::PrintRatio(figure, t[i], t[0]);
      const int n = kThreadCounts[i];
      Bench::Goal(figure + ".speedup." + std::to_string(n), Bench::MedianRatio(t[i], t[0]), 0.75 * n);
    }
    // Per pixel: the small target's rate against the large one's, both on one thread.
    std::vector<double> smallRates, kept;
    for (std::size_t r = 0; r < t[4].wall.size(); ++r) {
      smallRates.push_back(small.Pixels() / t[4].wall[r] / 1e6);
      kept.push_back((large.Pixels() / t[0].wall[r]) / (small.Pixels() / t[4].wall[r]));
    }
    Bench::PrintValue(figure + ".640x480.threads1", smallRates, "Mpix/s", "%.0f");
    Bench::PrintValue(figure + ".threads1_rate_kept_from_640x480", kept, "x", "%.2f");
    Bench::Goal(figure + ".threads1_rate_kept_from_640x480", Bench::Median(kept), 0.9);
  }
  return 0;
}
