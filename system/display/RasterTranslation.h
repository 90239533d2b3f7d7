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


// Inline: the device converts each draw's vertices straight into the
// rasterizer's batch. Field by field, read and written (volatile keeps the
// compiler from pairing them): a game stores its vertices just before the
// call, and a read spanning two fields stored apart waits for both stores
// to land; so does a read of the result spanning two of these writes.
inline void ConvertVertex(const D3DTLVERTEX& v, Raster::Vertex& out) noexcept {
  const volatile D3DTLVERTEX& stored = v;
  out.x = stored.sx;
  out.y = stored.sy;
  out.diffuse = stored.color;
  out.specular = stored.specular;
  out.u = stored.tu;
  out.v = stored.tv;
}

// The triangle types the rasterizer draws; false for points, lines and
// unknown types. Inline, as ResultOf: every draw asks both.
inline bool PrimitiveOf(D3DPRIMITIVETYPE type, Raster::Primitive& out) noexcept {
  switch (type) {
    case D3DPT_TRIANGLELIST: out = Raster::Primitive::TriangleList; return true;
    case D3DPT_TRIANGLESTRIP: out = Raster::Primitive::TriangleStrip; return true;
    case D3DPT_TRIANGLEFAN: out = Raster::Primitive::TriangleFan; return true;
    default: return false;
  }
}

inline HRESULT ResultOf(Raster::DrawResult result) noexcept {
  using Raster::DrawResult;
  switch (result) {
    case DrawResult::Done: return D3D_OK;
    case DrawResult::NoVertices: return DDERR_INVALIDPARAMS;
    case DrawResult::ConflictingBlend: return D3DERR_CONFLICTINGRENDERSTATE;
    case DrawResult::UnsupportedColorOp: return D3DERR_UNSUPPORTEDCOLOROPERATION;
    case DrawResult::UnsupportedColorArg: return D3DERR_UNSUPPORTEDCOLORARG;
    case DrawResult::UnsupportedAlphaOp: return D3DERR_UNSUPPORTEDALPHAOPERATION;
    case DrawResult::UnsupportedAlphaArg: return D3DERR_UNSUPPORTEDALPHAARG;
    case DrawResult::UnsupportedFilter: return D3DERR_UNSUPPORTEDTEXTUREFILTER;
  }
  return DDERR_GENERIC;
}

}  // namespace Orvane::System::Display::RasterTranslation
