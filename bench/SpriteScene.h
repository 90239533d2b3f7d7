/*
 * MakeSpriteScene fills a list of sprites from a seeded generator, and MakeTexels makes the square
 * image they show. DeviceScene then owns the DirectDraw object, the target and the Direct3D device
 * that draw them. Open has to succeed first, since the other methods use the objects it creates.
 * Texture makes an image, Bind selects it, and Draw turns each sprite into four corners and blends
 * it, leaving the binding in place for later frames.
 */
#pragma once
// What the sprite benchmarks share: scenes of tinted, faded sprites at
// random places (upright at whole pixels, or turned), straight-alpha
// texels, and our 3-D device set up as the graphic device sets it up for
// sprites, drawing each sprite as a four-vertex strip into a 32-bit target.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "orvane/graphics/platform/Direct3D7.h"
#include "orvane/graphics/platform/DirectDraw7.h"
#include "base/ComPtr.h"
#include "system/display/Direct3DFactory.h"

namespace Bench {

using namespace Orvane;

inline constexpr double kPi = 3.14159265358979323846;

struct Sprite {
  float x, y;          // centre
  float angle;         // radians; 0 for the axis-aligned scenes
  std::uint32_t tint;  // ARGB: alpha fades, colour tints
};

struct SpriteScene {
  int width, height;  // of the target
  int size;           // sprite edge in pixels
  bool rotated;
  std::vector<Sprite> sprites;
  // Nominal area for turning times into rates: overlaps and transparent texels count in full, so
  // 100 sprites of size 32 give 102400.
  double Pixels() const { return double(size) * size * double(sprites.size()); }
};

// `count` sprites inside a width x height target.
inline SpriteScene MakeSpriteScene(int width, int height, int size, bool rotated, std::size_t count) {
  SpriteScene scene{width, height, size, rotated, {}};
  // The seed comes from the arguments alone, so within one build equal arguments repeat the same
  // scene; size 32 rotated seeds with 225.
  std::mt19937 rng(unsigned(size) * 7 + rotated);
  // A turned square reaches half its diagonal from the centre, just under 0.7072 of its edge, an
  // upright one half its edge. The target must be at least two margins wide and high, or the
  // ranges below are reversed.
  const float margin = rotated ? float(size) * 0.7072f : float(size) / 2;
  std::uniform_real_distribution<float> x(margin, float(width) - margin), y(margin, float(height) - margin),
      a(0, float(2 * kPi));
  std::uniform_int_distribution<int> channel(96, 255);
  for (std::size_t i = 0; i < count; ++i) {
    float cx = x(rng), cy = y(rng);
    // Puts upright edges on whole pixels: an odd size needs a centre at a half (size 5 at 10.5
    // spans 8 to 13), an even one a whole centre (size 4 at 10 spans 8 to 12).
    if (!rotated) cx = std::floor(cx) + (size % 2 ? 0.5f : 0.0f), cy = std::floor(cy) + (size % 2 ? 0.5f : 0.0f);
    const std::uint32_t tint = std::uint32_t(channel(rng)) << 24 | std::uint32_t(channel(rng)) << 16 |
                               std::uint32_t(channel(rng)) << 8 | std::uint32_t(channel(rng));
    scene.sprites.push_back({cx, cy, rotated ? a(rng) : 0.0f, tint});
  }
  return scene;
}

// Straight-alpha texels: an opaque disc with a soft edge on transparent.
inline std::vector<std::uint32_t> MakeTexels(int size) {
  std::vector<std::uint32_t> texels(std::size_t(size) * size);
  std::mt19937 rng{unsigned(size)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Distance from the texel's centre to the image's centre, scaled so that 1.0 is the middle
      // of an edge; the corners lie beyond it and become transparent.
      const double d = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0) / (size / 2.0);
      // The alpha ramp falls from 255 at 0.8 to 0 at 1.0, so 0.9 gives 127.
      const int alpha = d < 0.8 ? 255 : d < 1.0 ? int(255 * (1.0 - d) / 0.2) : 0;
      texels[std::size_t(y) * size + x] = std::uint32_t(alpha) << 24 | (std::uint32_t(rng()) & 0xFFFFFF);
    }
  return texels;
}

// A managed A8R8G8B8 texture holding `texels` (width x height, rows top
// first); null when it cannot be made.
inline ComPtr<IDirectDrawSurface7> ArgbTexture(IDirectDraw7* ddraw, const std::vector<std::uint32_t>& texels,
                                               int width, int height) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = DDSURFACEDESC2_SIZE;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
  desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
  desc.dwWidth = DWORD(width);
  desc.dwHeight = DWORD(height);
  desc.ddpfPixelFormat.dwFlags = DDPF_ALPHAPIXELS | DDPF_RGB;
  desc.ddpfPixelFormat.dwRGBBitCount = 32;
  desc.ddpfPixelFormat.dwRGBAlphaBitMask = 0xFF000000u;
  desc.ddpfPixelFormat.dwRBitMask = 0xFF0000;
  desc.ddpfPixelFormat.dwGBitMask = 0xFF00;
  desc.ddpfPixelFormat.dwBBitMask = 0xFF;
  ComPtr<IDirectDrawSurface7> texture;
  if (FAILED(ddraw->CreateSurface(&desc, texture.put(), nullptr))) return {};
  DDSURFACEDESC2 lock{};
  lock.dwSize = DDSURFACEDESC2_SIZE;
  if (FAILED(texture->Lock(nullptr, &lock, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))) return {};
  // Copied row by row because the surface's pitch may be larger than width * 4; `texels` must hold
  // at least width * height entries.
  for (int y = 0; y < height; ++y)
    std::memcpy(static_cast<std::uint8_t*>(lock.lpSurface) + std::ptrdiff_t(y) * lock.lPitch,
                texels.data() + std::size_t(y) * std::size_t(width), std::size_t(width) * 4);
  texture->Unlock(nullptr);
  return texture;
}

// Corners in strip order: top left, top right, bottom left, bottom right before turning. With y
// pointing down, a positive angle turns clockwise on screen. Size 4 at (10, 10), angle 0, gives
// (8, 8), (12, 8), (8, 12), (12, 12).
inline void Corners(const Sprite& s, int size, float (&px)[4], float (&py)[4]) {
  const float h = float(size) / 2, c = std::cos(s.angle), n = std::sin(s.angle);
  const float dx[4] = {-h, h, -h, h}, dy[4] = {-h, -h, h, h};
  for (int i = 0; i < 4; ++i) {
    px[i] = s.x + dx[i] * c - dy[i] * n;
    py[i] = s.y + dx[i] * n + dy[i] * c;
  }
}

class DeviceScene {
 public:
  bool Open(int width, int height) {
    if (FAILED(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC, IID_IDirectDraw7, ddraw_.putVoid())))
      return false;
    // An object made through CoCreateInstance must be initialized before use; normal cooperative
    // level needs no window.
    if (FAILED(ddraw_->Initialize(nullptr)) || FAILED(ddraw_->SetCooperativeLevel(nullptr, DDSCL_NORMAL))) return false;
    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
    desc.dwWidth = DWORD(width);
    desc.dwHeight = DWORD(height);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = 32;
    desc.ddpfPixelFormat.dwRBitMask = 0xFF0000;
    desc.ddpfPixelFormat.dwGBitMask = 0xFF00;
    desc.ddpfPixelFormat.dwBBitMask = 0xFF;
    if (FAILED(ddraw_->CreateSurface(&desc, target_.put(), nullptr))) {
      // Second try without a pixel format, leaving the choice of format to DirectDraw.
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
    // Stage 0 multiplies texel colour by the tint and the later stages pass it on. The final alpha
    // is made in stage 2 alone, as texel alpha times tint alpha: 127 under a tint alpha of 128
    // gives about 64.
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

  // A 32-bit texture of MakeTexels(size).
  ComPtr<IDirectDrawSurface7> Texture(int size) { return ArgbTexture(ddraw_.Get(), MakeTexels(size), size, size); }

  // Stage 2 samples the texture again for its alpha, so binding stage 0 alone would lose the
  // sprite's shape.
  void Bind(IDirectDrawSurface7* texture) {
    for (DWORD stage = 0; stage < 3; ++stage) device_->SetTexture(stage, texture);
  }

  // One frame: every sprite, then the end of the scene, which waits for them.
  void Draw(const SpriteScene& scene) {
    device_->BeginScene();
    // Sprites blend in list order, later ones over earlier; the target is not cleared here, so
    // repeated frames build up on it.
    for (const Sprite& s : scene.sprites) {
      float px[4], py[4];
      Corners(s, scene.size, px, py);
      D3DTLVERTEX v[4];
      const float u[4] = {0, 1, 0, 1}, t[4] = {0, 0, 1, 1};
      // The vertices are already in screen space: with a reciprocal w of 1, px and py are used as
      // pixels. The zero specular colour adds nothing although specular is enabled.
      for (int i = 0; i < 4; ++i) v[i] = D3DTLVERTEX{px[i], py[i], 0.0f, 1.0f, s.tint, 0, u[i], t[i]};
      device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0);
    }
    device_->EndScene();
  }

 private:
  // Members are destroyed in reverse order, so the device is released before its target, and the
  // target before the DirectDraw object.
  ComPtr<IDirectDraw7> ddraw_;
  ComPtr<IDirectDrawSurface7> target_;
  ComPtr<IDirect3DDevice7> device_;
};

}  // namespace Bench
