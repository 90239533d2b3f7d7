// Sprites: tinted, faded, straight-alpha source-over sprites with point
// sampling into a 640x480 32-bit target, about a megapixel a frame, drawn by
// our 3-D device (DrawPrimitive strips, on one thread like its peers), by
// the SDL2 software renderer (SDL_RenderCopy, and SDL_RenderGeometry with
// two triangles a sprite) and by pixman, beside a memcpy of the target, all
// interleaved in each repetition.
#include <SDL.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/Harness.h"
#include "bench/SpriteScene.h"
#include "system/display/raster/RasterThreads.h"

using namespace Orvane;
namespace {

using Bench::Corners;
using Bench::kPi;
using Bench::MakeTexels;
using Bench::Sprite;

constexpr int kWidth = 640, kHeight = 480;
using Scene = Bench::SpriteScene;

Scene MakeScene(int size, bool rotated) {
  // As many sprites as fill 2^20 pixels: 1024 at size 32, 16 at size 256. A size above 1024 would
  // give none.
  return Bench::MakeSpriteScene(kWidth, kHeight, size, rotated, std::size_t((1 << 20) / (size * size)));
}

// ---------------------------------------------------------------------------
// SDL2's software renderer.

class SdlScene {
 public:
  // On failure returns with what it has made so far; the destructor releases that. The renderer
  // draws straight into surface_, so no window is needed.
  bool Open() {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) return false;
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    return renderer_ != nullptr;
  }
  // Textures first: destroying the renderer frees its textures, so their pointers would be stale
  // after it. The surface goes last, since the renderer draws into it.
  ~SdlScene() {
    for (auto& [size, texture] : textures_) SDL_DestroyTexture(texture);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }
  SDL_Texture* Texture(int size) {
    auto texels = MakeTexels(size);
    // This surface only borrows texels; creating the texture copies the pixels, so both can go
    // when the function ends.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(texels.data(), size, size, 32, size * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    textures_[size] = t;
    return t;
  }
  void Copy(const Scene& scene, SDL_Texture* texture) {
    for (const Sprite& s : scene.sprites) {
      // The tint is 0xAARRGGBB and each cast keeps the low byte: 0xC0FFD0A0 gives red FF, green
      // D0, blue A0, alpha C0. SDL keeps these on the texture, so they are set again before each
      // copy.
      SDL_SetTextureColorMod(texture, Uint8(s.tint >> 16), Uint8(s.tint >> 8), Uint8(s.tint));
      SDL_SetTextureAlphaMod(texture, Uint8(s.tint >> 24));
      // s.x and s.y are the centre, and the cast drops the fraction: x 100.7 at size 32 gives 84.
      const SDL_Rect dst{int(s.x - scene.size / 2.0f), int(s.y - scene.size / 2.0f), scene.size, scene.size};
      if (scene.rotated)
        SDL_RenderCopyEx(renderer_, texture, nullptr, &dst, s.angle * 180.0 / kPi, nullptr, SDL_FLIP_NONE);
      else
        SDL_RenderCopy(renderer_, texture, nullptr, &dst);
    }
    // SDL may queue its draws; the flush brings the work inside the timed call.
    SDL_RenderFlush(renderer_);
  }
  void Geometry(const Scene& scene, SDL_Texture* texture) {
    for (const Sprite& s : scene.sprites) {
      float px[4], py[4];
      Corners(s, scene.size, px, py);
      const SDL_Color c{Uint8(s.tint >> 16), Uint8(s.tint >> 8), Uint8(s.tint), Uint8(s.tint >> 24)};
      // Corners around the quad (top-left, top-right, bottom-right,
      // bottom-left) and the usual two triangles sharing the first corner,
      // which SDL draws as a copy when they make an upright rectangle.
      const int corner[4] = {0, 1, 3, 2};
      // Indexed by place around the quad, not by the order of px: i = 2 takes corner 3, the
      // bottom-right, with texture point (1, 1).
      const float u[4] = {0, 1, 1, 0}, t[4] = {0, 0, 1, 1};
      SDL_Vertex v[4];
      for (int i = 0; i < 4; ++i) v[i] = SDL_Vertex{{px[corner[i]], py[corner[i]]}, c, {u[i], t[i]}};
      const int indices[6] = {0, 1, 2, 0, 2, 3};
      SDL_RenderGeometry(renderer_, texture, v, 4, indices, 6);
    }
    SDL_RenderFlush(renderer_);
  }

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::map<int, SDL_Texture*> textures_;
};

// ---------------------------------------------------------------------------
// pixman: OVER with a solid (alpha-only) mask; premultiplied source.

class PixmanScene {
 public:
  PixmanScene() : pixels_(std::size_t(kWidth) * kHeight, 0xFF000000u) {
    target_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, pixels_.data(), kWidth * 4);
  }
  ~PixmanScene() {
    for (auto& [size, image] : sources_) pixman_image_unref(image.image);
    pixman_image_unref(target_);
  }
  // The texels stay in the map beside their image because pixman reads them where they lie; a map
  // does not move its entries when others are added.
  pixman_image_t* Texture(int size) {
    Source& s = sources_[size];
    s.texels = MakeTexels(size);
    for (auto& p : s.texels) {  // premultiply
      const std::uint32_t a = p >> 24;
      // Rounds to nearest: 200 at alpha 128 is (25600 + 127) / 255 = 100. OVER expects colours
      // already multiplied by alpha; alpha 255 leaves them as they were and alpha 0 clears them.
      auto mul = [&](int shift) { return ((((p >> shift) & 0xFF) * a + 127) / 255) << shift; };
      p = a << 24 | mul(16) | mul(8) | mul(0);
    }
    s.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, size, size, s.texels.data(), size * 4);
    pixman_image_set_filter(s.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    return s.image;
  }
  void Draw(const Scene& scene, pixman_image_t* source) {
    for (const Sprite& s : scene.sprites) {
      // Times 257 spreads 8 bits over 16 exactly: 0xFF becomes 0xFFFF, 0x80 becomes 0x8080.
      const pixman_color_t fade{0, 0, 0, std::uint16_t((s.tint >> 24) * 257)};
      pixman_image_t* mask = pixman_image_create_solid_fill(&fade);
      const int half = scene.size / 2;
      if (!scene.rotated) {
        pixman_image_composite32(PIXMAN_OP_OVER, source, mask, target_, 0, 0, 0, 0, int(s.x) - half, int(s.y) - half,
                                 scene.size, scene.size);
      } else {
        // Destination to source: translate to the centre, rotate back.
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        // Wide enough for the square at any angle: its diagonal is size times the root of 2, so 32
        // gives 45.26, rounded up to 46. Box pixels that fall outside the source read as
        // transparent.
        const int box = int(std::ceil(scene.size * 1.4143));
        const double x0 = std::floor(s.x - box / 2.0), y0 = std::floor(s.y - box / 2.0);
        // The steps apply in the order written. With size 32 and s.x 100, x0 is 77: box column 23
        // becomes 0, stays 0 under the rotation on the centre row, and ends at 16, the middle of
        // the source.
        pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(x0 - s.x), pixman_double_to_fixed(y0 - s.y));
        pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(-s.angle)),
                                pixman_double_to_fixed(std::sin(-s.angle)));
        pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(half), pixman_int_to_fixed(half));
        pixman_image_set_transform(source, &t);
        pixman_image_composite32(PIXMAN_OP_OVER, source, mask, target_, 0, 0, 0, 0, int(x0), int(y0), box, box);
        // The transform stays on the image until replaced, and the upright branch counts on there
        // being none.
        pixman_image_set_transform(source, nullptr);
      }
      pixman_image_unref(mask);
    }
  }

 private:
  struct Source {
    std::vector<std::uint32_t> texels;
    pixman_image_t* image = nullptr;
  };
  std::vector<std::uint32_t> pixels_;
  pixman_image_t* target_;
  std::map<int, Source> sources_;
};

// ---------------------------------------------------------------------------

}  // namespace

int main() {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  // The peers draw on one thread; so does our device here.
  Orvane::System::Raster::SetRasterThreads(1);

  Bench::DeviceScene orvane;
  const bool haveOrvane = orvane.Open(kWidth, kHeight);
  SdlScene sdl;
  const bool haveSdl = sdl.Open();
  PixmanScene pixman;
  std::vector<std::uint32_t> from(std::size_t(kWidth) * kHeight, 1), to(std::size_t(kWidth) * kHeight);
  auto memcpyTarget = [&] {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    // Tells the compiler the copy may be read, so that it cannot drop a memcpy whose result is
    // unused.
    asm volatile("" : : "r"(to.data()) : "memory");
  };

  for (const bool rotated : {false, true})
    for (const int size : {32, 256}) {
      const Scene scene = MakeScene(size, rotated);
      const auto orvaneTexture = haveOrvane ? orvane.Texture(size) : ComPtr<IDirectDrawSurface7>();
      SDL_Texture* sdlTexture = haveSdl ? sdl.Texture(size) : nullptr;
      pixman_image_t* pixmanTexture = pixman.Texture(size);
      // The order matters: ours is first when present and memcpy last, as t[0] and t.back() below
      // assume. The lambdas hold this round's locals by reference, so they have to run before the
      // round ends.
      std::vector<Bench::Contender> contenders;
      if (haveOrvane)
        contenders.push_back({"orvane", [&] {
                                orvane.Bind(orvaneTexture.Get());
                                orvane.Draw(scene);
                              }});
      if (haveSdl) {
        contenders.push_back({"sdl2", [&] { sdl.Copy(scene, sdlTexture); }});
        contenders.push_back({"sdl2_geometry", [&] { sdl.Geometry(scene, sdlTexture); }});
      }
      contenders.push_back({"pixman", [&] { pixman.Draw(scene, pixmanTexture); }});
      contenders.push_back({"memcpy", memcpyTarget});
      auto t = Bench::Interleave(contenders);
      const Bench::Timings copy = t.back();
      // memcpy covers the 307200 pixels of the target, not the sprites' pixels, so it is kept out
      // of the Mpix/s figures.
      t.pop_back();
      const std::string figure = std::string("sprites.") + (rotated ? "rotated." : "aligned.") + std::to_string(size);
      Bench::PrintRates(figure, t, scene.Pixels() / 1e6, "Mpix/s");
      if (haveOrvane && size == 32) {
        std::vector<double> rates;
        for (double s : t[0].wall) rates.push_back(double(scene.sprites.size()) / s / 1e6);
        Bench::PrintValue(figure + ".orvane_sprites", rates, "Msprites/s", "%.2f");
      }
      if (haveOrvane) {
        // Our time per pixel over memcpy's time per pixel of the target:
        // how many times a copy's cost a sprite pixel costs.
        std::vector<double> cost;
        // Pairs times of the same repetition, so that a slow spell weighs on both. 4 ms for
        // 1048576 sprite pixels is 3.81 ns each, 0.1 ms for the 307200 of the target is 0.33 ns:
        // the cost is about 11.7.
        for (std::size_t r = 0; r < t[0].wall.size(); ++r)
          cost.push_back((t[0].wall[r] / scene.Pixels()) / (copy.wall[r] / (double(kWidth) * kHeight)));
        Bench::PrintValue(figure + ".cost_vs_memcpy", cost, "x", "%.2f");
      }
    }
  Orvane::System::Raster::SetRasterThreads(0);
  return 0;
}
