// Every combination of states the graphic device sets for a textured quad
// (plain, tinted, lit, faded by an alpha, monotone, a GDI texture; onto
// 32- and 16-bit targets; texels with and without colour-keyed holes),
// each timed beside the plain state in the same run: 64x64 sprites at
// integer corners, a megapixel a frame, into a 640x480 target. A state
// that left the span routines would run at a fraction of the plain rate.
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/LibraryDevice.h"
#include "bench/PairedRuns.h"
#include "system/display/raster/RasterThreads.h"

using namespace Orvane;

namespace {

constexpr int kWidth = 640, kHeight = 480, kSize = 64, kSprites = 256;
constexpr int kRepetitions = 7;
constexpr double kGoal = 0.8;

enum class Look { Plain, Tinted, Lit, Alpha, Monotone, Gdi };
enum class Texels { Opaque, Keyed, Painted };

const char* LookName(Look look) {
  switch (look) {
    case Look::Plain: return "plain";
    case Look::Tinted: return "tinted";
    case Look::Lit: return "lit";
    case Look::Alpha: return "alpha";
    case Look::Monotone: return "monotone";
    case Look::Gdi: return "gdi";
  }
  return "";
}

// Opaque texels; keyed ones have transparent corners and holes, as a
// colour key leaves them; painted ones are a GDI texture's: white
// background, strokes with alpha 0.
std::vector<std::uint32_t> MakeTexels(Texels kind) {
  std::vector<std::uint32_t> texels(std::size_t(kSize) * kSize);
  std::mt19937 rng(7);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      std::uint32_t c = 0xFF000000u | (std::uint32_t(rng()) & 0xFFFFFF);
      if (kind == Texels::Keyed) {
        const double d = std::hypot(x + 0.5 - kSize / 2.0, y + 0.5 - kSize / 2.0) / (kSize / 2.0);
        if (d > 1.0 || (x / 8 + y / 8) % 5 == 0) c &= 0x00FFFFFFu;
      }
      if (kind == Texels::Painted) c = (y / 4) % 3 == 1 && (x / 3) % 4 != 0 ? 0x00FFE078u : 0xFFFFFFFFu;
      texels[std::size_t(y) * kSize + x] = c;
    }
  return texels;
}

// A library device drawing one look's sprites.
class StateScene {
 public:
  StateScene(Look look, int bits, Texels texels)
      : look_(look), device_(kWidth, kHeight, bits, look == Look::Monotone ? Bench::Block::Monotone : Bench::Block::Texture,
                             look == Look::Gdi) {
    if (!device_.Ready() || !device_.Bind(MakeTexels(texels), kSize, kSize)) return;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> x(0, kWidth - kSize), y(0, kHeight - kSize);
    for (int i = 0; i < kSprites; ++i) corners_.push_back({float(x(rng)), float(y(rng))});
    ready_ = true;
  }

  bool Ready() const { return ready_; }

  void Draw() {
    const D3DCOLOR mask = look_ == Look::Tinted ? 0xFFFFC080u : look_ == Look::Alpha ? 0x80FFFFFFu : 0xFFFFFFFFu;
    const D3DCOLOR light = look_ == Look::Lit ? 0x00305080u : 0;
    device_.Device()->BeginScene();
    for (const auto& [x, y] : corners_) {
      const float r = x + kSize, b = y + kSize;
      device_.Render({x, r, x, r}, {y, y, b, b}, mask, light);
    }
    device_.Device()->EndScene();
  }

  static double Pixels() { return double(kSize) * kSize * kSprites; }

 private:
  Look look_;
  Bench::LibraryDevice device_;
  bool ready_ = false;
  std::vector<std::pair<float, float>> corners_;
};

}  // namespace

int main() {
  // One thread: the figures compare states, not cores.
  Orvane::System::Raster::SetRasterThreads(1);
  std::printf("states: 64x64 sprites into 640x480, Mpix/s, %d repetitions interleaved with the peer.\n"
              "Each state's peer is the plain state on the same target with the same texels; each plain\n"
              "state's peer is the plain state on a 32-bit target with opaque texels (a copy).\n",
              kRepetitions);
  StateScene reference(Look::Plain, 32, Texels::Opaque);
  if (!reference.Ready()) {
    std::fprintf(stderr, "no 3-D device\n");
    return 1;
  }
  bool allMet = true;
  for (const int bits : {32, 16})
    for (const Texels texels : {Texels::Opaque, Texels::Keyed, Texels::Painted}) {
      const std::string suffix = "." + std::to_string(bits) +
                                 (texels == Texels::Painted ? ".painted" : texels == Texels::Keyed ? ".keyed" : ".opaque");
      StateScene plain(Look::Plain, bits, texels);
      if (!plain.Ready()) continue;
      if (bits != 32 || texels != Texels::Opaque)
        Bench::Report("states.plain" + suffix,
                      Bench::RunPair([&] { plain.Draw(); }, StateScene::Pixels(), [&] { reference.Draw(); },
                                     StateScene::Pixels(), kRepetitions),
                      "Mpix/s", 1e-6, 0.0);
      for (const Look look : {Look::Tinted, Look::Lit, Look::Alpha, Look::Monotone, Look::Gdi}) {
        // A GDI texture carries its painting and nothing else does.
        if ((look == Look::Gdi) != (texels == Texels::Painted)) continue;
        StateScene scene(look, bits, texels);
        if (!scene.Ready()) continue;
        allMet &= Bench::Report(std::string("states.") + LookName(look) + suffix,
                                Bench::RunPair([&] { scene.Draw(); }, StateScene::Pixels(), [&] { plain.Draw(); },
                                               StateScene::Pixels(), kRepetitions),
                                "Mpix/s", 1e-6, kGoal);
      }
    }
  std::printf("states.all_at_least_0.8_of_plain %s\n", allMet ? "yes" : "no");
  return 0;
}
