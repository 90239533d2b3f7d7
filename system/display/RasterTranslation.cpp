/*
 * Maps Direct3D state values to the rasterizer's enumerations, and texture operation capability
 * bits to and from its operation sets. The functions keep no state and do not fail: a value
 * without a case of its own falls to a fixed default. Texture operations share one table, which
 * serves both the lookup by value and the two capability conversions, so the three cannot
 * disagree; the other states use a switch each.
 */
#include "system/display/RasterTranslation.h"

#include <cstddef>
#include <iterator>

namespace Orvane::System::Display::RasterTranslation {
namespace {

using Raster::StageOp;

// One texture operation under its three names: the value a stage state holds, the bit that reports
// it as a capability, and the rasterizer's own.
struct OpName {
  DWORD op;    // D3DTOP_*
  DWORD caps;  // D3DTEXOPCAPS_*
  StageOp stageOp;
};

// StageOpOf indexes this table by value, so a new row must go at the place its D3DTOP_* value
// gives it, with no gaps.
constexpr OpName kOps[] = {
    {D3DTOP_DISABLE, D3DTEXOPCAPS_DISABLE, StageOp::Disable},
    {D3DTOP_SELECTARG1, D3DTEXOPCAPS_SELECTARG1, StageOp::SelectArg1},
    {D3DTOP_SELECTARG2, D3DTEXOPCAPS_SELECTARG2, StageOp::SelectArg2},
    {D3DTOP_MODULATE, D3DTEXOPCAPS_MODULATE, StageOp::Modulate},
    {D3DTOP_MODULATE2X, D3DTEXOPCAPS_MODULATE2X, StageOp::Modulate2x},
    {D3DTOP_MODULATE4X, D3DTEXOPCAPS_MODULATE4X, StageOp::Modulate4x},
    {D3DTOP_ADD, D3DTEXOPCAPS_ADD, StageOp::Add},
    {D3DTOP_ADDSIGNED, D3DTEXOPCAPS_ADDSIGNED, StageOp::AddSigned},
    {D3DTOP_ADDSIGNED2X, D3DTEXOPCAPS_ADDSIGNED2X, StageOp::AddSigned2x},
    {D3DTOP_SUBTRACT, D3DTEXOPCAPS_SUBTRACT, StageOp::Subtract},
    {D3DTOP_ADDSMOOTH, D3DTEXOPCAPS_ADDSMOOTH, StageOp::AddSmooth},
    {D3DTOP_BLENDDIFFUSEALPHA, D3DTEXOPCAPS_BLENDDIFFUSEALPHA, StageOp::BlendDiffuseAlpha},
    {D3DTOP_BLENDTEXTUREALPHA, D3DTEXOPCAPS_BLENDTEXTUREALPHA, StageOp::BlendTextureAlpha},
    {D3DTOP_BLENDFACTORALPHA, D3DTEXOPCAPS_BLENDFACTORALPHA, StageOp::BlendFactorAlpha},
    {D3DTOP_BLENDTEXTUREALPHAPM, D3DTEXOPCAPS_BLENDTEXTUREALPHAPM, StageOp::BlendTextureAlphaPremultiplied},
    {D3DTOP_BLENDCURRENTALPHA, D3DTEXOPCAPS_BLENDCURRENTALPHA, StageOp::BlendCurrentAlpha},
    {D3DTOP_PREMODULATE, D3DTEXOPCAPS_PREMODULATE, StageOp::Premodulate},
    {D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR, StageOp::ModulateAlphaAddColor},
    {D3DTOP_MODULATECOLOR_ADDALPHA, D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA, StageOp::ModulateColorAddAlpha},
    {D3DTOP_MODULATEINVALPHA_ADDCOLOR, D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR, StageOp::ModulateInverseAlphaAddColor},
    {D3DTOP_MODULATEINVCOLOR_ADDALPHA, D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA, StageOp::ModulateInverseColorAddAlpha},
    {D3DTOP_BUMPENVMAP, D3DTEXOPCAPS_BUMPENVMAP, StageOp::BumpEnvMap},
    {D3DTOP_BUMPENVMAPLUMINANCE, D3DTEXOPCAPS_BUMPENVMAPLUMINANCE, StageOp::BumpEnvMapLuminance},
    {D3DTOP_DOTPRODUCT3, D3DTEXOPCAPS_DOTPRODUCT3, StageOp::DotProduct3},
};

// The table runs in the order of the D3DTOP_* values, from 1.
constexpr bool InValueOrder() noexcept {
  // Row i must hold value i + 1: D3DTOP_MODULATE is 4 and so stands in row 3.
  for (std::size_t i = 0; i < std::size(kOps); ++i)
    if (kOps[i].op != DWORD(i + 1)) return false;
  return true;
}
// Breaks the build when a row is out of place, where StageOpOf would otherwise quietly return a
// neighbouring operation.
static_assert(InValueOrder());

}  // namespace

// The range test comes before the index, so 0 does not wrap to a huge subscript. Zero and values
// past the last row, 25 and up, give Disable.
StageOp StageOpOf(DWORD op) noexcept {
  return op >= 1 && op <= std::size(kOps) ? kOps[op - 1].stageOp : StageOp::Disable;
}

// Splits the argument into a source and two independent modifiers. D3DTA_TEXTURE |
// D3DTA_COMPLEMENT, which is 0x12, gives the Texture source with complement set and alphaReplicate
// clear.
Raster::StageArg StageArgOf(DWORD arg) noexcept {
  using Raster::ArgSource;
  Raster::StageArg a;
  a.complement = (arg & D3DTA_COMPLEMENT) != 0;
  a.alphaReplicate = (arg & D3DTA_ALPHAREPLICATE) != 0;
  // A stray bit outside the selector and the modifiers makes the whole source Unknown, even if the
  // selector itself is a good one; the modifiers already read stay set.
  if (arg & ~(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) {
    a.source = ArgSource::Unknown;
    return a;
  }
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: a.source = ArgSource::Diffuse; break;
    case D3DTA_CURRENT: a.source = ArgSource::Current; break;
    case D3DTA_TEXTURE: a.source = ArgSource::Texture; break;
    case D3DTA_TFACTOR: a.source = ArgSource::Factor; break;
    case D3DTA_SPECULAR: a.source = ArgSource::Specular; break;
    // The selector mask leaves room for more values than there are sources, and the rest end here.
    default: a.source = ArgSource::Unknown; break;
  }
  return a;
}

Raster::TextureAddress AddressOf(DWORD mode) noexcept {
  using Raster::TextureAddress;
  switch (mode) {
    case D3DTADDRESS_MIRROR: return TextureAddress::Mirror;
    case D3DTADDRESS_CLAMP: return TextureAddress::Clamp;
    case D3DTADDRESS_BORDER: return TextureAddress::Border;
    // Takes in D3DTADDRESS_WRAP itself as well as unknown values.
    default: return TextureAddress::Wrap;
  }
}

// Magnification and minification need separate functions because their enumerations number the
// filters differently: 3 is D3DTFG_FLATCUBIC here but D3DTFN_ANISOTROPIC in MinFilterOf. Point is
// the default in both.
Raster::TextureFilter MagFilterOf(DWORD filter) noexcept {
  using Raster::TextureFilter;
  switch (filter) {
    case D3DTFG_LINEAR: return TextureFilter::Linear;
    case D3DTFG_FLATCUBIC: return TextureFilter::FlatCubic;
    case D3DTFG_GAUSSIANCUBIC: return TextureFilter::GaussianCubic;
    case D3DTFG_ANISOTROPIC: return TextureFilter::Anisotropic;
    default: return TextureFilter::Point;
  }
}

Raster::TextureFilter MinFilterOf(DWORD filter) noexcept {
  using Raster::TextureFilter;
  switch (filter) {
    case D3DTFN_LINEAR: return TextureFilter::Linear;
    case D3DTFN_ANISOTROPIC: return TextureFilter::Anisotropic;
    default: return TextureFilter::Point;
  }
}

// An unknown factor becomes Zero, so that side of the blend adds nothing.
Raster::BlendFactor BlendOf(DWORD blend) noexcept {
  using Raster::BlendFactor;
  switch (blend) {
    case D3DBLEND_ZERO: return BlendFactor::Zero;
    case D3DBLEND_ONE: return BlendFactor::One;
    case D3DBLEND_SRCCOLOR: return BlendFactor::SrcColor;
    case D3DBLEND_INVSRCCOLOR: return BlendFactor::InvSrcColor;
    case D3DBLEND_SRCALPHA: return BlendFactor::SrcAlpha;
    case D3DBLEND_INVSRCALPHA: return BlendFactor::InvSrcAlpha;
    case D3DBLEND_DESTALPHA: return BlendFactor::DestAlpha;
    case D3DBLEND_INVDESTALPHA: return BlendFactor::InvDestAlpha;
    case D3DBLEND_DESTCOLOR: return BlendFactor::DestColor;
    case D3DBLEND_INVDESTCOLOR: return BlendFactor::InvDestColor;
    case D3DBLEND_SRCALPHASAT: return BlendFactor::SrcAlphaSat;
    case D3DBLEND_BOTHSRCALPHA: return BlendFactor::BothSrcAlpha;
    case D3DBLEND_BOTHINVSRCALPHA: return BlendFactor::BothInvSrcAlpha;
    default: return BlendFactor::Zero;
  }
}

Raster::Compare CompareOf(DWORD func) noexcept {
  using Raster::Compare;
  switch (func) {
    case D3DCMP_NEVER: return Compare::Never;
    case D3DCMP_LESS: return Compare::Less;
    case D3DCMP_EQUAL: return Compare::Equal;
    case D3DCMP_LESSEQUAL: return Compare::LessEqual;
    case D3DCMP_GREATER: return Compare::Greater;
    case D3DCMP_NOTEQUAL: return Compare::NotEqual;
    case D3DCMP_GREATEREQUAL: return Compare::GreaterEqual;
    // Covers D3DCMP_ALWAYS and unknown values, so an unknown function rejects no pixel.
    default: return Compare::Always;
  }
}

Raster::Cull CullOf(DWORD mode) noexcept {
  switch (mode) {
    case D3DCULL_CW: return Raster::Cull::Clockwise;
    case D3DCULL_CCW: return Raster::Cull::CounterClockwise;
    // Covers D3DCULL_NONE and unknown values, so in doubt triangles of both windings are drawn.
    default: return Raster::Cull::None;
  }
}

// Phong shading is drawn as Gouraud shading.
Raster::Shading ShadingOf(DWORD mode) noexcept {
  return mode == D3DSHADE_FLAT ? Raster::Shading::Flat : Raster::Shading::Gouraud;
}

// Collects the operations whose capability bit is set; bits that no table row names are dropped.
Raster::StageOpSet StageOpsOf(DWORD textureOpCaps) noexcept {
  Raster::StageOpSet ops = 0;
  for (const OpName& o : kOps)
    if (textureOpCaps & o.caps) ops |= Raster::OpBit(o.stageOp);
  return ops;
}

// The reverse of StageOpsOf over the same table, so a set made by that function comes back as the
// capability bits the table knows.
DWORD TextureOpCapsOf(Raster::StageOpSet ops) noexcept {
  DWORD caps = 0;
  for (const OpName& o : kOps)
    if (ops & Raster::OpBit(o.stageOp)) caps |= o.caps;
  return caps;
}

}  // namespace Orvane::System::Display::RasterTranslation
