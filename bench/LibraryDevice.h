/*
 * Builds a DirectDraw object, an off-screen target and a device on it in the constructor, then
 * sets the drawing states. A failed creation step returns early and leaves Ready() false, so
 * callers check that before Bind or Render, which use the device unchecked. Bind supplies the
 * texture that later Render calls sample. Texture stages 0 and 1 produce the colour; stage 2
 * passes it on and computes the alpha that blending with the target uses.
 */
#pragma once
// A 3-D device on a target of its own, set up with the render and texture
// stage states the graphic device sets (its fixed states, its texture or
// monotone block, and the changes for a GDI texture), for the rasterizer's
// benchmarks.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "orvane/graphics/platform/Direct3D7.h"
#include "orvane/graphics/platform/DirectDraw7.h"
#include "base/ComPtr.h"
#include "bench/SpriteScene.h"
#include "system/display/Direct3DFactory.h"

namespace Bench {

using namespace Orvane;

enum class Block { Texture, Monotone };

class LibraryDevice {
 public:
  // bits: 32 (X8R8G8B8) or 16 (R5G6B5).
  LibraryDevice(int width, int height, int bits, Block block, bool gdiSource) {
    // The || chain stops at the first failure, so ddraw_ is used only after it was created.
    if (FAILED(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC, IID_IDirectDraw7, ddraw_.putVoid())) ||
        FAILED(ddraw_->Initialize(nullptr)) || FAILED(ddraw_->SetCooperativeLevel(nullptr, DDSCL_NORMAL)))
      return;
    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
    desc.dwWidth = DWORD(width);
    desc.dwHeight = DWORD(height);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = DWORD(bits);
    // 16 bits means five red, six green and five blue bits; any other depth gets the masks of
    // eight bits each.
    desc.ddpfPixelFormat.dwRBitMask = bits == 16 ? 0xF800 : 0xFF0000;
    desc.ddpfPixelFormat.dwGBitMask = bits == 16 ? 0x07E0 : 0xFF00;
    desc.ddpfPixelFormat.dwBBitMask = bits == 16 ? 0x001F : 0xFF;
    if (FAILED(ddraw_->CreateSurface(&desc, target_.put(), nullptr))) return;
    // Needed only to create the device; its reference is released when the constructor ends.
    ComPtr<IDirect3D7> d3d;
    if (FAILED(Orvane::System::Display::CreateDirect3D(ddraw_.Get(), IID_IDirect3D7, d3d.putVoid())) ||
        FAILED(d3d->CreateDevice(IID_IDirect3DHALDevice, target_.Get(), device_.put())))
      return;
    SetLibraryStates(block, gdiSource);
    ready_ = true;
  }

  bool Ready() const { return ready_; }
  IDirect3DDevice7* Device() const { return device_.Get(); }

  // An A8R8G8B8 texture with these texels, bound to the three stages the
  // graphic device binds a source to.
  bool Bind(const std::vector<std::uint32_t>& texels, int width, int height) {
    texture_ = ArgbTexture(ddraw_.Get(), texels, width, height);
    if (!texture_) return false;
    // Stage 0 reads the texture's colour and alpha, and stage 2 reads its alpha again, so binding
    // stage 0 alone would not do.
    for (DWORD stage = 0; stage < 3; ++stage) device_->SetTexture(stage, texture_.Get());
    return true;
  }

  // A quad as the graphic device's Render sends it: corners top-left,
  // top-right, bottom-left, bottom-right of the whole texture.
  void Render(const float (&x)[4], const float (&y)[4], D3DCOLOR mask, D3DCOLOR light) {
    const float u[4] = {0, 1, 0, 1}, v[4] = {0, 0, 1, 1};
    D3DTLVERTEX vertices[4];
    // These vertices are already in screen space, so x and y are target pixels and no transform
    // applies. The mask travels as the diffuse colour and the light as the specular colour, which
    // is added after the texture stages.
    for (int i = 0; i < 4; ++i) vertices[i] = D3DTLVERTEX{x[i], y[i], 0.0f, 1.0f, mask, light, u[i], v[i]};
    // The strip makes two triangles, corners 0-1-2 and 1-2-3, sharing the top-right to bottom-left
    // edge.
    device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, vertices, 4, 0);
  }

 private:
  void SetLibraryStates(Block block, bool gdiSource) {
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
    const bool grey = block == Block::Monotone;
    // Texture mode multiplies texel by mask. Monotone mode first mixes the texel about half and
    // half with the mask's alpha, using the texture factor's alpha 0x80, because the dot product
    // subtracts one half from each channel. With an opaque mask, the factor's equal AA channels
    // then give roughly the mean of red, green and blue: a pure red texel becomes a grey of about
    // 85.
    const Stage blockStates[] = {
        {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {0, D3DTSS_COLOROP, grey ? D3DTOP_BLENDFACTORALPHA : D3DTOP_MODULATE},
        {0, D3DTSS_COLORARG2, grey ? D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE : D3DTA_DIFFUSE},
        {1, D3DTSS_COLORARG1, D3DTA_CURRENT},
        {1, D3DTSS_COLOROP, grey ? D3DTOP_DOTPRODUCT3 : D3DTOP_SELECTARG1},
        {1, D3DTSS_COLORARG2, grey ? D3DTA_TFACTOR : D3DTA_DIFFUSE}};
    for (const Stage& s : blockStates) device_->SetTextureStageState(s.stage, s.state, s.value);
    // Must follow the fixed states, since it replaces some of them. Here texel alpha 0 means fully
    // drawn: stage 2 adds the inverted mask alpha, and the swapped blend factors weight the source
    // by one minus that sum. Texel alpha 0 with mask alpha 128 gives 0 + 127, so the source weighs
    // 128/255.
    if (gdiSource) {
      device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_INVSRCALPHA);
      device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCALPHA);
      device_->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_ADD);
      device_->SetTextureStageState(2, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE | D3DTA_COMPLEMENT);
    }
  }

  bool ready_ = false;
  // Members are destroyed in reverse order, so the device's reference is released first, then
  // those of the surfaces, and the DirectDraw object's last.
  ComPtr<IDirectDraw7> ddraw_;
  ComPtr<IDirectDrawSurface7> target_, texture_;
  ComPtr<IDirect3DDevice7> device_;
};

}  // namespace Bench
