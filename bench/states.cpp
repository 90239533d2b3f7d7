// Every combination of states the graphic device sets for a textured quad
// (plain, tinted, lit, faded by an alpha, monotone, a GDI texture; onto
// 32- and 16-bit targets; texels with and without colour-keyed holes),
// each timed beside the plain state in the same run: 64x64 sprites at
// integer corners, a megapixel a frame, into a 640x480 target. A state
// that left the span routines would run at a fraction of the plain rate.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/PairedRuns.h"
#include "orvane/graphics/platform/Direct3D7.h"
#include "orvane/graphics/platform/DirectDraw7.h"
#include "orvane/platform/ComPtr.h"
#include "system/display/Direct3DFactory.h"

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

// A 3-D device on its own target, with the states the graphic device sets.
class StateScene {
 public:
  StateScene(Look look, int bits, Texels texels) : look_(look) {
    if (FAILED(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC, IID_IDirectDraw7, ddraw_.putVoid())) ||
        FAILED(ddraw_->Initialize(nullptr)) || FAILED(ddraw_->SetCooperativeLevel(nullptr, DDSCL_NORMAL)))
      return;
    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
    desc.dwWidth = kWidth;
    desc.dwHeight = kHeight;
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = DWORD(bits);
    desc.ddpfPixelFormat.dwRBitMask = bits == 16 ? 0xF800 : 0xFF0000;
    desc.ddpfPixelFormat.dwGBitMask = bits == 16 ? 0x07E0 : 0xFF00;
    desc.ddpfPixelFormat.dwBBitMask = bits == 16 ? 0x001F : 0xFF;
    if (FAILED(ddraw_->CreateSurface(&desc, target_.put(), nullptr))) return;
    ComPtr<IDirect3D7> d3d;
    if (FAILED(Orvane::System::Display::CreateDirect3D(ddraw_.Get(), IID_IDirect3D7, d3d.putVoid())) ||
        FAILED(d3d->CreateDevice(IID_IDirect3DHALDevice, target_.Get(), device_.put())))
      return;
    SetLibraryStates();
    texture_ = MakeTexture(texels);
    for (DWORD stage = 0; stage < 3; ++stage) device_->SetTexture(stage, texture_.Get());
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> x(0, kWidth - kSize), y(0, kHeight - kSize);
    for (int i = 0; i < kSprites; ++i) corners_.push_back({float(x(rng)), float(y(rng))});
    ready_ = true;
  }

  bool Ready() const { return ready_; }

  void Draw() {
    const D3DCOLOR mask = look_ == Look::Tinted ? 0xFFFFC080u : look_ == Look::Alpha ? 0x80FFFFFFu : 0xFFFFFFFFu;
    const D3DCOLOR light = look_ == Look::Lit ? 0x00305080u : 0;
    device_->BeginScene();
    for (const auto& [x, y] : corners_) {
      const float r = x + kSize, b = y + kSize;
      D3DTLVERTEX v[4] = {{x, y, 0, 1, mask, light, 0, 0},
                          {r, y, 0, 1, mask, light, 1, 0},
                          {x, b, 0, 1, mask, light, 0, 1},
                          {r, b, 0, 1, mask, light, 1, 1}};
      device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0);
    }
    device_->EndScene();
  }

  static double Pixels() { return double(kSize) * kSize * kSprites; }

 private:
  // As the graphic device sets them up, then prepares a source.
  void SetLibraryStates() {
    const std::pair<D3DRENDERSTATETYPE, DWORD> render[] = {
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRENDERSTATE_ALPHABLENDENABLE, TRUE},      {D3DRENDERSTATE_SPECULARENABLE, TRUE},
        {D3DRENDERSTATE_ZENABLE, D3DZB_FALSE},        {D3DRENDERSTATE_LIGHTING, FALSE},
        {D3DRENDERSTATE_TEXTUREFACTOR, 0x80AAAAAA}};
    for (const auto& [state, value] : render) device_->SetRenderState(state, value);
    struct Stage {
      DWORD stage;
      D3DTEXTURESTAGESTATETYPE state;
      DWORD value;
    };
    const Stage fixed[] = {
        {2, D3DTSS_COLORARG1, D3DTA_CURRENT},   {2, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
        {2, D3DTSS_COLORARG2, D3DTA_DIFFUSE},   {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
        {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
        {1, D3DTSS_ALPHAARG1, D3DTA_CURRENT},   {1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
        {1, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},   {2, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
        {2, D3DTSS_ALPHAOP, D3DTOP_MODULATE},   {2, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}};
    for (const Stage& s : fixed) device_->SetTextureStageState(s.stage, s.state, s.value);
    const bool grey = look_ == Look::Monotone;
    const Stage block[] = {
        {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {0, D3DTSS_COLOROP, grey ? D3DTOP_BLENDFACTORALPHA : D3DTOP_MODULATE},
        {0, D3DTSS_COLORARG2, grey ? D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE : D3DTA_DIFFUSE},
        {1, D3DTSS_COLORARG1, D3DTA_CURRENT},
        {1, D3DTSS_COLOROP, grey ? D3DTOP_DOTPRODUCT3 : D3DTOP_SELECTARG1},
        {1, D3DTSS_COLORARG2, grey ? D3DTA_TFACTOR : D3DTA_DIFFUSE}};
    for (const Stage& s : block) device_->SetTextureStageState(s.stage, s.state, s.value);
    if (look_ == Look::Gdi) {
      device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_INVSRCALPHA);
      device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCALPHA);
      device_->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_ADD);
      device_->SetTextureStageState(2, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE | D3DTA_COMPLEMENT);
    }
  }

  ComPtr<IDirectDrawSurface7> MakeTexture(Texels kind) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.dwWidth = desc.dwHeight = kSize;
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
    if (FAILED(texture->Lock(nullptr, &lock, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))) return texture;
    const auto texels = MakeTexels(kind);
    for (int y = 0; y < kSize; ++y)
      std::memcpy(static_cast<std::uint8_t*>(lock.lpSurface) + std::ptrdiff_t(y) * lock.lPitch,
                  texels.data() + std::size_t(y) * kSize, std::size_t(kSize) * 4);
    texture->Unlock(nullptr);
    return texture;
  }

  Look look_;
  bool ready_ = false;
  ComPtr<IDirectDraw7> ddraw_;
  ComPtr<IDirectDrawSurface7> target_, texture_;
  ComPtr<IDirect3DDevice7> device_;
  std::vector<std::pair<float, float>> corners_;
};

}  // namespace

int main() {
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
