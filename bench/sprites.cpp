// Sprites: tinted, faded, straight-alpha source-over sprites with point
// sampling into a 640x480 32-bit target, about a megapixel a frame, drawn by
// our 3-D device (DrawPrimitive strips), by the SDL2 software renderer and
// by pixman, beside a memcpy of the target. After the benchmark run, one
// line per figure: "name value unit".
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "orvane/graphics/platform/Direct3D7.h"
#include "orvane/graphics/platform/DirectDraw7.h"
#include "base/ComPtr.h"
#include "system/display/Direct3DFactory.h"

using namespace Orvane;
namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr double kPi = 3.14159265358979323846;

struct Sprite {
  float x, y;        // centre
  float angle;       // radians; 0 for the axis-aligned scenes
  std::uint32_t tint;  // ARGB: alpha fades, colour tints
};

struct Scene {
  int size;  // sprite edge in pixels
  bool rotated;
  std::vector<Sprite> sprites;
  double Pixels() const { return double(size) * size * double(sprites.size()); }
};

Scene MakeScene(int size, bool rotated) {
  Scene scene{size, rotated, {}};
  std::mt19937 rng(unsigned(size) * 7 + rotated);
  const int count = (1 << 20) / (size * size);
  const float margin = rotated ? float(size) * 0.7072f : float(size) / 2;
  std::uniform_real_distribution<float> x(margin, kWidth - margin), y(margin, kHeight - margin), a(0, float(2 * kPi));
  std::uniform_int_distribution<int> channel(96, 255);
  for (int i = 0; i < count; ++i) {
    float cx = x(rng), cy = y(rng);
    if (!rotated) cx = std::floor(cx) + (size % 2 ? 0.5f : 0.0f), cy = std::floor(cy) + (size % 2 ? 0.5f : 0.0f);
    const std::uint32_t tint = std::uint32_t(channel(rng)) << 24 | std::uint32_t(channel(rng)) << 16 |
                               std::uint32_t(channel(rng)) << 8 | std::uint32_t(channel(rng));
    scene.sprites.push_back({cx, cy, rotated ? a(rng) : 0.0f, tint});
  }
  return scene;
}

// Straight-alpha texels: an opaque disc with a soft edge on transparent.
std::vector<std::uint32_t> MakeTexels(int size) {
  std::vector<std::uint32_t> texels(std::size_t(size) * size);
  std::mt19937 rng{unsigned(size)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double d = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0) / (size / 2.0);
      const int alpha = d < 0.8 ? 255 : d < 1.0 ? int(255 * (1.0 - d) / 0.2) : 0;
      texels[std::size_t(y) * size + x] = std::uint32_t(alpha) << 24 | (std::uint32_t(rng()) & 0xFFFFFF);
    }
  return texels;
}

void Corners(const Sprite& s, int size, float (&px)[4], float (&py)[4]) {
  const float h = float(size) / 2, c = std::cos(s.angle), n = std::sin(s.angle);
  const float dx[4] = {-h, h, -h, h}, dy[4] = {-h, -h, h, h};
  for (int i = 0; i < 4; ++i) {
    px[i] = s.x + dx[i] * c - dy[i] * n;
    py[i] = s.y + dx[i] * n + dy[i] * c;
  }
}

// ---------------------------------------------------------------------------
// Our 3-D device, set up as the graphic device sets it up for sprites.

class OrvaneScene {
 public:
  bool Open() {
    if (FAILED(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC, IID_IDirectDraw7, ddraw_.putVoid())))
      return false;
    if (FAILED(ddraw_->Initialize(nullptr)) || FAILED(ddraw_->SetCooperativeLevel(nullptr, DDSCL_NORMAL))) return false;
    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
    desc.dwWidth = kWidth;
    desc.dwHeight = kHeight;
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = 32;
    desc.ddpfPixelFormat.dwRBitMask = 0xFF0000;
    desc.ddpfPixelFormat.dwGBitMask = 0xFF00;
    desc.ddpfPixelFormat.dwBBitMask = 0xFF;
    if (FAILED(ddraw_->CreateSurface(&desc, target_.put(), nullptr))) {
      desc.dwFlags &= ~DDSD_PIXELFORMAT;
      if (FAILED(ddraw_->CreateSurface(&desc, target_.put(), nullptr))) return false;
    }
    ComPtr<IDirect3D7> d3d;
    if (FAILED(Orvane::System::Display::CreateDirect3D(ddraw_.Get(), IID_IDirect3D7, d3d.putVoid()))) return false;
    if (FAILED(d3d->CreateDevice(IID_IDirect3DHALDevice, target_.Get(), device_.put()))) return false;
    device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, TRUE);
    device_->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device_->SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_CURRENT);
    device_->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(2, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(2, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    return true;
  }

  ComPtr<IDirectDrawSurface7> Texture(int size) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    desc.dwWidth = DWORD(size);
    desc.dwHeight = DWORD(size);
    desc.ddpfPixelFormat.dwFlags = DDPF_ALPHAPIXELS | DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = 32;
    desc.ddpfPixelFormat.dwRGBAlphaBitMask = 0xFF000000u;
    desc.ddpfPixelFormat.dwRBitMask = 0xFF0000;
    desc.ddpfPixelFormat.dwGBitMask = 0xFF00;
    desc.ddpfPixelFormat.dwBBitMask = 0xFF;
    ComPtr<IDirectDrawSurface7> texture;
    if (FAILED(ddraw_->CreateSurface(&desc, texture.put(), nullptr))) return texture;
    DDSURFACEDESC2 lock{};
    lock.dwSize = DDSURFACEDESC2_SIZE;
    texture->Lock(nullptr, &lock, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
    const auto texels = MakeTexels(size);
    for (int y = 0; y < size; ++y)
      std::memcpy(static_cast<std::uint8_t*>(lock.lpSurface) + std::ptrdiff_t(y) * lock.lPitch,
                  texels.data() + std::size_t(y) * size, std::size_t(size) * 4);
    texture->Unlock(nullptr);
    return texture;
  }

  void Bind(IDirectDrawSurface7* texture) {
    for (DWORD stage = 0; stage < 3; ++stage) device_->SetTexture(stage, texture);
  }

  void Draw(const Scene& scene) {
    device_->BeginScene();
    for (const Sprite& s : scene.sprites) {
      float px[4], py[4];
      Corners(s, scene.size, px, py);
      D3DTLVERTEX v[4];
      const float u[4] = {0, 1, 0, 1}, t[4] = {0, 0, 1, 1};
      for (int i = 0; i < 4; ++i) v[i] = D3DTLVERTEX{px[i], py[i], 0.0f, 1.0f, s.tint, 0, u[i], t[i]};
      device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0);
    }
    device_->EndScene();
  }

 private:
  ComPtr<IDirectDraw7> ddraw_;
  ComPtr<IDirectDrawSurface7> target_;
  ComPtr<IDirect3DDevice7> device_;
};

// ---------------------------------------------------------------------------
// SDL2's software renderer.

class SdlScene {
 public:
  bool Open() {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) return false;
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    return renderer_ != nullptr;
  }
  ~SdlScene() {
    for (auto& [size, texture] : textures_) SDL_DestroyTexture(texture);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }
  SDL_Texture* Texture(int size) {
    auto texels = MakeTexels(size);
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
      SDL_SetTextureColorMod(texture, Uint8(s.tint >> 16), Uint8(s.tint >> 8), Uint8(s.tint));
      SDL_SetTextureAlphaMod(texture, Uint8(s.tint >> 24));
      const SDL_Rect dst{int(s.x - scene.size / 2.0f), int(s.y - scene.size / 2.0f), scene.size, scene.size};
      if (scene.rotated)
        SDL_RenderCopyEx(renderer_, texture, nullptr, &dst, s.angle * 180.0 / kPi, nullptr, SDL_FLIP_NONE);
      else
        SDL_RenderCopy(renderer_, texture, nullptr, &dst);
    }
    SDL_RenderFlush(renderer_);
  }
  void Geometry(const Scene& scene, SDL_Texture* texture) {
    for (const Sprite& s : scene.sprites) {
      float px[4], py[4];
      Corners(s, scene.size, px, py);
      const SDL_Color c{Uint8(s.tint >> 16), Uint8(s.tint >> 8), Uint8(s.tint), Uint8(s.tint >> 24)};
      const float u[4] = {0, 1, 0, 1}, t[4] = {0, 0, 1, 1};
      SDL_Vertex v[4];
      for (int i = 0; i < 4; ++i) v[i] = SDL_Vertex{{px[i], py[i]}, c, {u[i], t[i]}};
      const int indices[6] = {0, 1, 2, 1, 3, 2};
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
  pixman_image_t* Texture(int size) {
    Source& s = sources_[size];
    s.texels = MakeTexels(size);
    for (auto& p : s.texels) {  // premultiply
      const std::uint32_t a = p >> 24;
      auto mul = [&](int shift) { return ((((p >> shift) & 0xFF) * a + 127) / 255) << shift; };
      p = a << 24 | mul(16) | mul(8) | mul(0);
    }
    s.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, size, size, s.texels.data(), size * 4);
    pixman_image_set_filter(s.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    return s.image;
  }
  void Draw(const Scene& scene, pixman_image_t* source) {
    for (const Sprite& s : scene.sprites) {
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
        const int box = int(std::ceil(scene.size * 1.4143));
        const double x0 = std::floor(s.x - box / 2.0), y0 = std::floor(s.y - box / 2.0);
        pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(x0 - s.x), pixman_double_to_fixed(y0 - s.y));
        pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(-s.angle)),
                                pixman_double_to_fixed(std::sin(-s.angle)));
        pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(half), pixman_int_to_fixed(half));
        pixman_image_set_transform(source, &t);
        pixman_image_composite32(PIXMAN_OP_OVER, source, mask, target_, 0, 0, 0, 0, int(x0), int(y0), box, box);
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

struct Figures {
  std::map<std::string, double> microseconds;  // per frame
};
Figures figures;

class CapturingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        figures.microseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

std::string Name(const Scene& s) { return std::string(s.rotated ? "rotated." : "aligned.") + std::to_string(s.size); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");

  static OrvaneScene orvane;
  const bool haveOrvane = orvane.Open();
  static SdlScene sdl;
  const bool haveSdl = sdl.Open();
  static PixmanScene pixman;

  static std::vector<Scene> scenes;
  for (bool rotated : {false, true})
    for (int size : {32, 256}) scenes.push_back(MakeScene(size, rotated));
  static std::map<int, ComPtr<IDirectDrawSurface7>> orvaneTextures;
  static std::map<int, SDL_Texture*> sdlTextures;
  static std::map<int, pixman_image_t*> pixmanTextures;
  for (int size : {32, 256}) {
    if (haveOrvane) orvaneTextures[size] = orvane.Texture(size);
    if (haveSdl) sdlTextures[size] = sdl.Texture(size);
    pixmanTextures[size] = pixman.Texture(size);
  }

  for (const Scene& scene : scenes) {
    const Scene* s = &scene;
    if (haveOrvane)
      benchmark::RegisterBenchmark(("sprites." + Name(scene) + ".orvane").c_str(), [s](benchmark::State& state) {
        orvane.Bind(orvaneTextures[s->size].Get());
        for (auto _ : state) orvane.Draw(*s);
      })->Unit(benchmark::kMicrosecond);
    if (haveSdl) {
      benchmark::RegisterBenchmark(("sprites." + Name(scene) + ".sdl2").c_str(), [s](benchmark::State& state) {
        for (auto _ : state) sdl.Copy(*s, sdlTextures[s->size]);
      })->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("sprites." + Name(scene) + ".sdl2_geometry").c_str(),
                                   [s](benchmark::State& state) {
                                     for (auto _ : state) sdl.Geometry(*s, sdlTextures[s->size]);
                                   })
          ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark(("sprites." + Name(scene) + ".pixman").c_str(), [s](benchmark::State& state) {
      for (auto _ : state) pixman.Draw(*s, pixmanTextures[s->size]);
    })->Unit(benchmark::kMicrosecond);
  }
  static std::vector<std::uint32_t> from(std::size_t(kWidth) * kHeight, 1), to(std::size_t(kWidth) * kHeight);
  benchmark::RegisterBenchmark("sprites.memcpy", [](benchmark::State& state) {
    for (auto _ : state) {
      std::memcpy(to.data(), from.data(), from.size() * 4);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
  })->Unit(benchmark::kMicrosecond);

  CapturingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto mpix = [](double pixels, double us) { return pixels / us; };
  const double memcpyUs = figures.microseconds.count("sprites.memcpy") ? figures.microseconds["sprites.memcpy"] : 0;
  if (memcpyUs > 0) std::printf("sprites.memcpy %.0f Mpix/s\n", mpix(double(kWidth) * kHeight, memcpyUs));
  for (const Scene& scene : scenes) {
    const std::string base = "sprites." + Name(scene);
    auto rate = [&](const char* who) {
      const auto it = figures.microseconds.find(base + "." + who);
      return it == figures.microseconds.end() ? 0.0 : mpix(scene.Pixels(), it->second);
    };
    const double ours = rate("orvane"), sdl2 = rate("sdl2"), geometry = rate("sdl2_geometry"), px = rate("pixman");
    for (auto [who, value] : {std::pair{"orvane", ours}, {"sdl2", sdl2}, {"sdl2_geometry", geometry}, {"pixman", px}})
      if (value > 0) std::printf("%s.%s %.0f Mpix/s\n", base.c_str(), who, value);
    if (ours > 0 && sdl2 > 0) std::printf("%s.ratio_vs_sdl2 %.1f x\n", base.c_str(), ours / sdl2);
    if (ours > 0 && geometry > 0) std::printf("%s.ratio_vs_sdl2_geometry %.1f x\n", base.c_str(), ours / geometry);
    if (ours > 0 && px > 0) std::printf("%s.ratio_vs_pixman %.2f x\n", base.c_str(), ours / px);
    if (ours > 0 && memcpyUs > 0)
      std::printf("%s.ratio_to_memcpy %.2f x\n", base.c_str(), mpix(double(kWidth) * kHeight, memcpyUs) / ours);
    if (scene.size == 32) {
      const double perSprite = 1e6 / scene.Pixels() * double(scene.sprites.size());
      for (auto [who, value] : {std::pair{"orvane", ours}, {"sdl2", sdl2}, {"pixman", px}})
        if (value > 0) std::printf("%s.%s_sprites %.0f sprites/s\n", base.c_str(), who, value * perSprite);
    }
  }
  return 0;
}
