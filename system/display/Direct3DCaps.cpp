/*
 * Builds the capability description of the software device and holds the mask of texture
 * operations withheld from it. The operations come from the list the rasterizer says it
 * implements, less the mask, so the reported caps and the check made by DrawPrimitive share one
 * source. The mask is process-wide, atomic, and returns to zero on the instrumentation's reset.
 */
#include "system/display/Direct3DCaps.h"

#include <atomic>

#include "system/com/Hook.h"
#include "system/display/RasterTranslation.h"
#include "system/display/raster/PixelPipeline.h"
#include "system/display/raster/TriangleSetup.h"

namespace Orvane::System::Display {
namespace {

// The mask is created on first use and registers its reset handler once. It is never freed,
// because that handler keeps a pointer to it.
std::atomic<DWORD>& Withheld() {
  static std::atomic<DWORD>* withheld = [] {
    auto* created = new std::atomic<DWORD>(0);
    Com::Hook::OnReset([created] { created->store(0); });
    return created;
  }();
  return *withheld;
}

D3DPRIMCAPS TriangleCaps() noexcept {
  D3DPRIMCAPS c{};
  c.dwSize = sizeof(D3DPRIMCAPS);
  c.dwMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
  c.dwRasterCaps = D3DPRASTERCAPS_SUBPIXEL;
  const DWORD blends = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_INVSRCCOLOR |
                       D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTALPHA |
                       D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR | D3DPBLENDCAPS_INVDESTCOLOR |
                       D3DPBLENDCAPS_SRCALPHASAT;
  // The two BOTH factors are offered for the source side only; the destination gets the plain
  // list.
  c.dwSrcBlendCaps = blends | D3DPBLENDCAPS_BOTHSRCALPHA | D3DPBLENDCAPS_BOTHINVSRCALPHA;
  c.dwDestBlendCaps = blends;
  c.dwAlphaCmpCaps = D3DPCMPCAPS_NEVER | D3DPCMPCAPS_LESS | D3DPCMPCAPS_EQUAL | D3DPCMPCAPS_LESSEQUAL |
                     D3DPCMPCAPS_GREATER | D3DPCMPCAPS_NOTEQUAL | D3DPCMPCAPS_GREATEREQUAL | D3DPCMPCAPS_ALWAYS;
  c.dwShadeCaps = D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARFLATRGB |
                  D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAFLATBLEND | D3DPSHADECAPS_ALPHAGOURAUDBLEND;
  c.dwTextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_TRANSPARENCY | D3DPTEXTURECAPS_BORDER;
  c.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MINFPOINT |
                          D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  c.dwTextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                           D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV;
  return c;
}

}  // namespace

DWORD Direct3DCaps::TextureOpCaps() noexcept {
  // The implemented set is computed once, while the mask is read on each call, so a change to it
  // shows in the next answer.
  static const DWORD kImplemented = RasterTranslation::TextureOpCapsOf(Raster::ImplementedStageOps());
  return kImplemented & ~Withheld().load();
}

// Bits add up over calls: withholding 0x1 and then 0x4 leaves 0x5 withheld. Only the reset gives
// them back.
void Direct3DCaps::WithholdTextureOps(DWORD ops) { Withheld().fetch_or(ops); }

D3DDEVICEDESC7 Direct3DCaps::Describe(const GUID& deviceGuid) noexcept {
  D3DDEVICEDESC7 d{};
  d.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP |
                D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWRASTERIZATION;
  // Only the size is filled in for lines; the zeroed rest reports no line abilities.
  d.dpcLineCaps.dwSize = sizeof(D3DPRIMCAPS);
  d.dpcTriCaps = TriangleCaps();
  d.dwMinTextureWidth = 1;
  d.dwMinTextureHeight = 1;
  d.dwMaxTextureWidth = 16384;
  d.dwMaxTextureHeight = 16384;
  d.dwMaxAnisotropy = 1;
  // The limits come from the rasterizer's own constant, so the reported band follows it when it
  // changes.
  d.dvGuardBandLeft = -float(Raster::kGuardBand);
  d.dvGuardBandTop = -float(Raster::kGuardBand);
  d.dvGuardBandRight = float(Raster::kGuardBand);
  d.dvGuardBandBottom = float(Raster::kGuardBand);
  d.dwFVFCaps = 1;  // one set of texture coordinates per vertex
  // Goes through TextureOpCaps, so withheld operations are missing here too.
  d.dwTextureOpCaps = TextureOpCaps();
  d.wMaxTextureBlendStages = Raster::kStageCount;
  d.wMaxSimultaneousTextures = Raster::kStageCount;
  d.deviceGUID = deviceGuid;
  return d;
}

}  // namespace Orvane::System::Display
