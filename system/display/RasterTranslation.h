#pragma once
// Direct3D's states, vertices and answers in the rasterizer's terms: the
// one place where the device's values become the rasterizer's and its
// results become the device's. Values out of the device's accepted ranges
// never get here.
#include "orvane/graphics/platform/Direct3D7.h"
#include "system/display/raster/RasterState.h"
#include "system/display/raster/Vertex.h"

namespace Orvane::System::Display::RasterTranslation {

Raster::StageOp StageOpOf(DWORD op) noexcept;  // D3DTOP_*
// D3DTA_*: a selector and its modifiers; anything else is Unknown.
Raster::StageArg StageArgOf(DWORD arg) noexcept;
Raster::TextureAddress AddressOf(DWORD mode) noexcept;    // D3DTADDRESS_*
Raster::TextureFilter MagFilterOf(DWORD filter) noexcept;  // D3DTFG_*
Raster::TextureFilter MinFilterOf(DWORD filter) noexcept;  // D3DTFN_*
Raster::BlendFactor BlendOf(DWORD blend) noexcept;         // D3DBLEND_*
Raster::Compare CompareOf(DWORD func) noexcept;            // D3DCMP_*
Raster::Cull CullOf(DWORD mode) noexcept;                  // D3DCULL_*
Raster::Shading ShadingOf(DWORD mode) noexcept;            // D3DSHADE_*

// D3DTEXOPCAPS_* bits and sets of stage operations.
Raster::StageOpSet StageOpsOf(DWORD textureOpCaps) noexcept;
DWORD TextureOpCapsOf(Raster::StageOpSet ops) noexcept;

// The triangle types the rasterizer draws; false for points, lines and
// unknown types.
bool PrimitiveOf(D3DPRIMITIVETYPE type, Raster::Primitive& out) noexcept;

// Inline: the device converts each draw's vertices straight into the
// rasterizer's batch. Read field by field (volatile keeps the compiler from
// pairing them): a game stores its vertices just before the call, and one
// read spanning two fields stored apart waits for both stores to land.
inline Raster::Vertex VertexOf(const D3DTLVERTEX& v) noexcept {
  const volatile D3DTLVERTEX& stored = v;
  return {stored.sx, stored.sy, stored.color, stored.specular, stored.tu, stored.tv};
}

HRESULT ResultOf(Raster::DrawResult result) noexcept;

}  // namespace Orvane::System::Display::RasterTranslation
