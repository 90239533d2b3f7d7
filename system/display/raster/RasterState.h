#pragma once
// The settings that decide what a draw puts on its target, in the values of
// the 3-D device's render and texture-stage states. Plain data: the device
// fills it, the rasterizers read it.
#include <array>
#include <cstdint>

#include "orvane/graphics/platform/Direct3D7.h"
#include "system/display/SurfaceAccess.h"

namespace Orvane::System::Raster {

using Display::PixelFormat;
using Display::PixelView;

inline constexpr int kStageCount = 8;

struct StageSettings {
  DWORD colorOp = D3DTOP_DISABLE;
  DWORD colorArg1 = D3DTA_TEXTURE;
  DWORD colorArg2 = D3DTA_CURRENT;
  DWORD alphaOp = D3DTOP_DISABLE;
  DWORD alphaArg1 = D3DTA_TEXTURE;
  DWORD alphaArg2 = D3DTA_CURRENT;
  DWORD texCoordIndex = 0;
  DWORD addressU = D3DTADDRESS_WRAP;
  DWORD addressV = D3DTADDRESS_WRAP;
  D3DCOLOR borderColor = 0;
  DWORD magFilter = D3DTFG_POINT;
  DWORD minFilter = D3DTFN_POINT;
  // The texture bound to the stage; bits == nullptr when none is.
  PixelView texture{};

  bool HasTexture() const noexcept { return texture.bits != nullptr && texture.width > 0 && texture.height > 0; }
};

struct PixelSettings {
  DWORD shadeMode = D3DSHADE_GOURAUD;
  DWORD cullMode = D3DCULL_CCW;
  bool alphaBlendEnable = false;
  DWORD srcBlend = D3DBLEND_ONE;
  DWORD destBlend = D3DBLEND_ZERO;
  bool alphaTestEnable = false;
  DWORD alphaFunc = D3DCMP_ALWAYS;
  DWORD alphaRef = 0;
  bool specularEnable = false;
  D3DCOLOR textureFactor = 0xFFFFFFFF;
};

struct RasterState {
  PixelSettings pixel;
  std::array<StageSettings, kStageCount> stages = DefaultStages();

  static std::array<StageSettings, kStageCount> DefaultStages() noexcept {
    std::array<StageSettings, kStageCount> s{};
    for (int i = 0; i < kStageCount; ++i) s[i].texCoordIndex = DWORD(i);
    // Stage 0 modulates its texture with the vertex colour; the others are off.
    s[0].colorOp = D3DTOP_MODULATE;
    s[0].alphaOp = D3DTOP_SELECTARG1;
    return s;
  }
};

// The part of the target that a draw may touch: left/top inclusive,
// right/bottom exclusive, already inside the target.
struct ClipRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool Empty() const noexcept { return right <= left || bottom <= top; }
};

}  // namespace Orvane::System::Raster
