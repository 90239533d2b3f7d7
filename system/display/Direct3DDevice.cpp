/*
 * Implements the 3-D device on the software rasterizer. Setters check a value, then either record
 * it in an open state block or store it twice: raw for the getters and translated in settings_ for
 * drawing. Changes only raise flags; Synchronize passes them to the rasterizer before a clear or
 * draw. HoldSurfaces then registers the surfaces involved, and they stay held until FinishDraws,
 * which EndScene and the final release call. Drawing needs an open scene, while Clear works
 * outside one as well.
 */
#include "system/display/Direct3DDevice.h"

#include <bit>
#include <string>

#include "system/display/Direct3DCaps.h"
#include "system/display/RasterTranslation.h"
#include "system/display/TraceText.h"
#include "system/display/raster/RasterThreads.h"

namespace Orvane::System::Display {
namespace {

using Com::Fail;
namespace Translate = RasterTranslation;

// The render states the device knows, with the values it starts from.
struct RenderStateInfo {
  // The state's number, which is also its index in render_.
  DWORD state;
  // The raw DWORD as the application would pass it; floating-point states hold the bit pattern, as
  // kOneF does for the fog end.
  DWORD initial;
  DWORD low, high;  // the values it accepts (low > high: any)
};

constexpr DWORD kAny0 = 1, kAny1 = 0;  // an empty range: any value
constexpr DWORD kOneF = 0x3F800000;     // 1.0f

// Serves as the list of defaults and as the list of known states: a state without a row is refused
// by both SetRenderState and GetRenderState.
constexpr RenderStateInfo kRenderStates[] = {
    {D3DRENDERSTATE_ANTIALIAS, 0, 0, 3},
    {D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE, kAny0, kAny1},
    {D3DRENDERSTATE_ZENABLE, D3DZB_FALSE, D3DZB_FALSE, D3DZB_USEW},
    {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID, D3DFILL_POINT, D3DFILL_SOLID},
    {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD, D3DSHADE_FLAT, D3DSHADE_PHONG},
    {D3DRENDERSTATE_LINEPATTERN, 0, kAny0, kAny1},
    {D3DRENDERSTATE_ZWRITEENABLE, TRUE, kAny0, kAny1},
    {D3DRENDERSTATE_ALPHATESTENABLE, FALSE, kAny0, kAny1},
    {D3DRENDERSTATE_LASTPIXEL, TRUE, kAny0, kAny1},
    {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLEND_BOTHINVSRCALPHA},
    {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLEND_BOTHINVSRCALPHA},
    {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW, D3DCULL_NONE, D3DCULL_CCW},
    {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL, D3DCMP_NEVER, D3DCMP_ALWAYS},
    {D3DRENDERSTATE_ALPHAREF, 0, 0, 0xFF},
    {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS, D3DCMP_NEVER, D3DCMP_ALWAYS},
    {D3DRENDERSTATE_DITHERENABLE, FALSE, kAny0, kAny1},
    {D3DRENDERSTATE_ALPHABLENDENABLE, FALSE, kAny0, kAny1},
    {D3DRENDERSTATE_FOGENABLE, FALSE, kAny0, kAny1},
    {D3DRENDERSTATE_SPECULARENABLE, FALSE, kAny0, kAny1},
    {D3DRENDERSTATE_ZVISIBLE, 0, kAny0, kAny1},
    {D3DRENDERSTATE_STIPPLEDALPHA, FALSE, kAny0, kAny1},
    {D3DRENDERSTATE_FOGCOLOR, 0, kAny0, kAny1},
    {D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE, D3DFOG_NONE, D3DFOG_LINEAR},
    {D3DRENDERSTATE_FOGSTART, 0, kAny0, kAny1},
    {D3DRENDERSTATE_FOGEND, kOneF, kAny0, kAny1},
    {D3DRENDERSTATE_FOGDENSITY, kOneF, kAny0, kAny1},
    {D3DRENDERSTATE_EDGEANTIALIAS, FALSE, kAny0, kAny1},
    {D3DRENDERSTATE_COLORKEYENABLE, FALSE, kAny0, kAny1},
    {D3DRENDERSTATE_ZBIAS, 0, 0, 16},
    {D3DRENDERSTATE_RANGEFOGENABLE, FALSE, kAny0, kAny1},
    {D3DRENDERSTATE_STENCILENABLE, FALSE, kAny0, kAny1},
    {D3DRENDERSTATE_STENCILFAIL, 1, 1, 8},
    {D3DRENDERSTATE_STENCILZFAIL, 1, 1, 8},
    {D3DRENDERSTATE_STENCILPASS, 1, 1, 8},
    {D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS, D3DCMP_NEVER, D3DCMP_ALWAYS},
    {D3DRENDERSTATE_STENCILREF, 0, kAny0, kAny1},
    {D3DRENDERSTATE_STENCILMASK, 0xFFFFFFFF, kAny0, kAny1},
    {D3DRENDERSTATE_STENCILWRITEMASK, 0xFFFFFFFF, kAny0, kAny1},
    {D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFFFFFF, kAny0, kAny1},
    {D3DRENDERSTATE_WRAP0, 0, kAny0, kAny1},
    {D3DRENDERSTATE_WRAP1, 0, kAny0, kAny1},
    {D3DRENDERSTATE_WRAP2, 0, kAny0, kAny1},
    {D3DRENDERSTATE_WRAP3, 0, kAny0, kAny1},
    {D3DRENDERSTATE_WRAP4, 0, kAny0, kAny1},
    {D3DRENDERSTATE_WRAP5, 0, kAny0, kAny1},
    {D3DRENDERSTATE_WRAP6, 0, kAny0, kAny1},
    {D3DRENDERSTATE_WRAP7, 0, kAny0, kAny1},
    {D3DRENDERSTATE_CLIPPING, TRUE, kAny0, kAny1},
    {D3DRENDERSTATE_LIGHTING, TRUE, kAny0, kAny1},
    {D3DRENDERSTATE_EXTENTS, FALSE, kAny0, kAny1},
    {D3DRENDERSTATE_AMBIENT, 0, kAny0, kAny1},
    {D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_NONE, D3DFOG_NONE, D3DFOG_LINEAR},
    {D3DRENDERSTATE_COLORVERTEX, TRUE, kAny0, kAny1},
    {D3DRENDERSTATE_LOCALVIEWER, TRUE, kAny0, kAny1},
    {D3DRENDERSTATE_NORMALIZENORMALS, FALSE, kAny0, kAny1},
    {D3DRENDERSTATE_COLORKEYBLENDENABLE, FALSE, kAny0, kAny1},
    {D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, 1, 0, 2},
    {D3DRENDERSTATE_SPECULARMATERIALSOURCE, 2, 0, 2},
    {D3DRENDERSTATE_AMBIENTMATERIALSOURCE, 0, 0, 2},
    {D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, 0, 0, 2},
    {D3DRENDERSTATE_VERTEXBLEND, 0, 0, 4},
    {D3DRENDERSTATE_CLIPPLANEENABLE, 0, kAny0, kAny1},
};

// Returns null for an unknown state. The result points into the constant table, so it stays valid.
const RenderStateInfo* FindRenderState(DWORD state) noexcept {
  for (const auto& info : kRenderStates)
    if (info.state == state) return &info;
  return nullptr;
}

// Accepted values of the texture stage states (low > high: any).
struct StageStateRange {
  DWORD low, high;
};

// States that fall to the default, such as the arguments and the border colour, accept any value
// here.
StageStateRange StageRange(DWORD state) noexcept {
  switch (state) {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP: return {D3DTOP_DISABLE, D3DTOP_DOTPRODUCT3};
    case D3DTSS_ADDRESS:
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV: return {D3DTADDRESS_WRAP, D3DTADDRESS_BORDER};
    case D3DTSS_MAGFILTER: return {D3DTFG_POINT, D3DTFG_ANISOTROPIC};
    case D3DTSS_MINFILTER: return {D3DTFN_POINT, D3DTFN_ANISOTROPIC};
    case D3DTSS_MIPFILTER: return {D3DTFP_NONE, D3DTFP_LINEAR};
    default: return {kAny0, kAny1};
  }
}

// With kAny0=1 and kAny1=0 the first test is true and any value passes. With 0 to 16, as for the
// depth bias, 16 passes and 17 does not.
bool InRange(DWORD value, DWORD low, DWORD high) noexcept { return low > high || (value >= low && value <= high); }

std::string Pair(DWORD a, DWORD b) { return std::to_string(a) + ", " + Hex(b); }

// Compares where the pixels are and how they are laid out, not their contents, so drawing into a
// surface does not make its view differ.
bool SameView(const PixelView& a, const PixelView& b) noexcept {
  return a.bits == b.bits && a.pitch == b.pitch && a.width == b.width && a.height == b.height && a.format == b.format;
}

}  // namespace

// Throws a StatusError for a null surface, one without ISurfaceAccess or one lacking the 3-D
// device capability, so it must run under Entry or StatusOf. The returned pointer carries no
// reference: the caller has to hold the surface for as long as it uses the access.
ISurfaceAccess* Direct3DDevice::RenderTargetAccess(IDirectDrawSurface7* surface) {
  if (!surface) Fail(DDERR_INVALIDPARAMS);
  ComPtr<ISurfaceAccess> access;
  if (FAILED(surface->QueryInterface(IID_ISurfaceAccess, access.putVoid()))) Fail(DDERR_INVALIDOBJECT);
  if (!(access->Caps() & DDSCAPS_3DDEVICE)) Fail(DDERR_INVALIDCAPS);
  // The surface itself keeps the object alive; the access is the same object.
  return access.Get();
}

Direct3DDevice::Direct3DDevice(ComPtr<IDirect3D7> parent, const GUID& deviceGuid, ComPtr<IDirectDrawSurface7> target)
    : ComObject("Direct3DDevice"),
      parent_(std::move(parent)),
      deviceGuid_(deviceGuid),
      raster_(Raster::RasterThreads()) {
  // Fills the raw values only. The translated settings_ keep their own starting values until a
  // setter runs, so a default changed in the table has to be matched there.
  for (const auto& info : kRenderStates) render_[info.state] = info.initial;
  for (int s = 0; s < Raster::kStageCount; ++s) {
    auto& st = stages_[s];
    // Only stage 0 starts active, multiplying texture and current colour and taking alpha from the
    // texture. The later stages start disabled.
    st[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    st[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    st[D3DTSS_COLORARG1] = st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    st[D3DTSS_COLORARG2] = st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage starts with the texture coordinate set of its own number.
    st[D3DTSS_TEXCOORDINDEX] = DWORD(s);
    st[D3DTSS_ADDRESS] = st[D3DTSS_ADDRESSU] = st[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    st[D3DTSS_MAGFILTER] = D3DTFG_POINT;
    st[D3DTSS_MINFILTER] = D3DTFN_POINT;
    st[D3DTSS_MIPFILTER] = D3DTFP_NONE;
    st[D3DTSS_MAXANISOTROPY] = 1;
  }
  // Done before target is moved into the member, while the parameter still holds the surface. A
  // surface that does not qualify throws here, and CreateAndQuery returns the status.
  ISurfaceAccess* access = RenderTargetAccess(target.Get());
  const PixelView view = access->Pixels();
  target_ = std::move(target);
  targetAccess_ = access;
  targetView_ = view;
  viewport_ = D3DVIEWPORT7{0, 0, DWORD(view.width), DWORD(view.height), 0.0f, 1.0f};
}

// Pending draws use the surfaces' memory, so they are finished and the workers stopped before any
// surface reference goes. The function is noexcept, so an exception escaping either step would end
// the process.
void Direct3DDevice::ReleaseResources() noexcept {
  // Draws that fail here are lost; the surfaces and threads go all the same.
  try {
    FinishDraws();
  } catch (...) {
  }
  try {
    raster_.StopWorkers();
  } catch (...) {
  }
  // An open recording and the stored blocks can hold texture references of their own.
  recording_.reset();
  blocks_.clear();
  for (int s = 0; s < Raster::kStageCount; ++s) {
    textures_[s].Reset();
    textureAccess_[s] = nullptr;
  }
  // The plain access pointers are valid only while the matching surface reference is held, so they
  // are cleared along with it.
  targetAccess_ = nullptr;
  target_.Reset();
  parent_.Reset();
}

HRESULT Direct3DDevice::GetCaps(D3DDEVICEDESC7* desc) {
  return Entry("IDirect3DDevice7::GetCaps", [&] {
    if (!desc) Fail(DDERR_INVALIDPARAMS);
    *desc = Direct3DCaps::Describe(deviceGuid_);
    return D3D_OK;
  });
}

// Scenes do not nest; a second call without EndScene is refused and leaves the open scene as it
// was.
HRESULT Direct3DDevice::BeginScene() {
  return Entry("IDirect3DDevice7::BeginScene", [&] {
    if (inScene_) Fail(D3DERR_SCENE_IN_SCENE);
    // The thread count is read anew for each scene, so a changed setting takes effect at the next
    // one.
    raster_.SetThreads(Raster::RasterThreads());
    // Surface memory stays where it is; a scene reads where it is once.
    RefreshViews();
    // Set last, so that a failure above leaves no scene open.
    inScene_ = true;
    return D3D_OK;
  });
}

HRESULT Direct3DDevice::EndScene() {
  return Entry("IDirect3DDevice7::EndScene", [&] {
    if (!inScene_) Fail(D3DERR_SCENE_NOT_IN_SCENE);
    // Cleared before the draws are finished: if finishing them throws, the scene is closed all the
    // same and BeginScene can be called again.
    inScene_ = false;
    FinishDraws();
    return D3D_OK;
  });
}

HRESULT Direct3DDevice::GetDirect3D(IDirect3D7** out) {
  return Entry("IDirect3DDevice7::GetDirect3D", [&] {
    if (!out) Fail(DDERR_INVALIDPARAMS);
    *out = ref(parent_.Get());
    return D3D_OK;
  });
}

HRESULT Direct3DDevice::SetRenderTarget(IDirectDrawSurface7* surface, DWORD flags) {
  return Entry(
      "IDirect3DDevice7::SetRenderTarget", [&] { return Text(surface) + ", " + Hex(flags); },
      [&] {
        // Both calls that can refuse the surface come before the first assignment, so a failed
        // call leaves the old target in use.
        ISurfaceAccess* access = RenderTargetAccess(surface);
        const PixelView view = access->Pixels();
        target_ = ComPtr<IDirectDrawSurface7>::Share(surface);
        targetAccess_ = access;
        // Makes the next clear or draw register the new target. The old one, if draws are pending
        // on it, stays in held_ until FinishDraws.
        holding_ = false;
        targetView_ = view;
        targetChanged_ = true;
        // A new target starts with a viewport covering all of it.
        viewport_ = D3DVIEWPORT7{0, 0, DWORD(view.width), DWORD(view.height), viewport_.dvMinZ, viewport_.dvMaxZ};
        return D3D_OK;
      });
}

HRESULT Direct3DDevice::GetRenderTarget(IDirectDrawSurface7** out) {
  return Entry("IDirect3DDevice7::GetRenderTarget", [&] {
    if (!out) Fail(DDERR_INVALIDPARAMS);
    *out = ref(target_.Get());
    return D3D_OK;
  });
}

HRESULT Direct3DDevice::SetViewport(D3DVIEWPORT7* vp) {
  return Entry(
      "IDirect3DDevice7::SetViewport",
      [&] {
        if (!vp) return std::string("null");
        return std::to_string(vp->dwX) + ", " + std::to_string(vp->dwY) + ", " + std::to_string(vp->dwWidth) + ", " +
               std::to_string(vp->dwHeight) + ", " + std::to_string(vp->dvMinZ) + ", " + std::to_string(vp->dvMaxZ);
      },
      [&] {
        if (!vp) Fail(DDERR_INVALIDPARAMS);
        // Asks the surface for its present size and does not rely on the view cached in
        // targetView_.
        const PixelView view = targetAccess_->Pixels();
        // The sums are 64-bit so they cannot wrap: an x of 0xFFFFFFFF with width 2 gives
        // 0x100000001 and is refused, where 32 bits would give 1 and pass.
        const std::uint64_t right = std::uint64_t(vp->dwX) + vp->dwWidth;
        const std::uint64_t bottom = std::uint64_t(vp->dwY) + vp->dwHeight;
        if (vp->dwWidth == 0 || vp->dwHeight == 0 || right > std::uint64_t(view.width) ||
            bottom > std::uint64_t(view.height))
          Fail(DDERR_INVALIDPARAMS);
        // Written as a negated condition so that NaN is refused too, since every comparison with
        // it is false. Equal depths are allowed.
        if (!(vp->dvMinZ >= 0.0f && vp->dvMaxZ <= 1.0f && vp->dvMinZ <= vp->dvMaxZ)) Fail(DDERR_INVALIDPARAMS);
        viewport_ = *vp;
        targetChanged_ = true;
        return D3D_OK;
      });
}

HRESULT Direct3DDevice::GetViewport(D3DVIEWPORT7* vp) {
  return Entry("IDirect3DDevice7::GetViewport", [&] {
    if (!vp) Fail(DDERR_INVALIDPARAMS);
    *vp = viewport_;
    return D3D_OK;
  });
}

// Runs before a value is recorded or applied. PutRenderState relies on it, because it indexes
// render_ without a check of its own.
void Direct3DDevice::CheckRenderState(DWORD state, DWORD value) const {
  const RenderStateInfo* info = FindRenderState(state);
  if (!info || !InRange(value, info->low, info->high)) Fail(DDERR_INVALIDPARAMS);
}

// Expects a checked state and value. The raw value is stored for every state, but only the cases
// listed reach the rasterizer's settings. The fill mode is not among them: DrawPrimitive reads it
// straight from render_.
void Direct3DDevice::PutRenderState(DWORD state, DWORD value) {
  render_[state] = value;
  Raster::PixelSettings& p = settings_.pixel;
  switch (state) {
    case D3DRENDERSTATE_SHADEMODE: p.shading = Translate::ShadingOf(value); break;
    case D3DRENDERSTATE_CULLMODE: p.cull = Translate::CullOf(value); break;
    case D3DRENDERSTATE_ALPHABLENDENABLE: p.alphaBlendEnable = value != 0; break;
    case D3DRENDERSTATE_SRCBLEND: p.srcBlend = Translate::BlendOf(value); break;
    case D3DRENDERSTATE_DESTBLEND: p.destBlend = Translate::BlendOf(value); break;
    case D3DRENDERSTATE_ALPHATESTENABLE: p.alphaTestEnable = value != 0; break;
    case D3DRENDERSTATE_ALPHAFUNC: p.alphaFunc = Translate::CompareOf(value); break;
    // The table limits this state to 0xFF, so narrowing it loses nothing.
    case D3DRENDERSTATE_ALPHAREF: p.alphaRef = std::uint8_t(value); break;
    case D3DRENDERSTATE_SPECULARENABLE: p.specularEnable = value != 0; break;
    case D3DRENDERSTATE_TEXTUREFACTOR: p.textureFactor = value; break;
    default: return;  // kept for GetRenderState; no effect on what is drawn
  }
  settingsChanged_ = true;
}

// The stage and state bounds are tested first because both become array indices in stages_.
void Direct3DDevice::CheckStageState(DWORD stage, DWORD state, DWORD value) const {
  if (stage >= DWORD(Raster::kStageCount) || state < D3DTSS_COLOROP || state >= DWORD(kStageStates))
    Fail(DDERR_INVALIDPARAMS);
  const StageStateRange range = StageRange(state);
  if (!InRange(value, range.low, range.high)) Fail(DDERR_INVALIDPARAMS);
}

// Expects arguments that passed CheckStageState. It keeps the raw value and its translation in
// step, just as PutRenderState does.
void Direct3DDevice::PutStageState(DWORD stage, DWORD state, DWORD value) {
  auto& st = stages_[stage];
  st[state] = value;
  Raster::StageSettings& s = settings_.stages[stage];
  switch (state) {
    case D3DTSS_COLOROP: s.colorOp = Translate::StageOpOf(value); break;
    case D3DTSS_COLORARG1: s.colorArg1 = Translate::StageArgOf(value); break;
    case D3DTSS_COLORARG2: s.colorArg2 = Translate::StageArgOf(value); break;
    case D3DTSS_ALPHAOP: s.alphaOp = Translate::StageOpOf(value); break;
    case D3DTSS_ALPHAARG1: s.alphaArg1 = Translate::StageArgOf(value); break;
    case D3DTSS_ALPHAARG2: s.alphaArg2 = Translate::StageArgOf(value); break;
    // Sets both axes at once, in the raw states as well as the translated ones. A later ADDRESSU
    // or ADDRESSV then changes its own axis alone.
    case D3DTSS_ADDRESS:
      st[D3DTSS_ADDRESSU] = st[D3DTSS_ADDRESSV] = value;
      s.addressU = s.addressV = Translate::AddressOf(value);
      break;
    case D3DTSS_ADDRESSU: s.addressU = Translate::AddressOf(value); break;
    case D3DTSS_ADDRESSV: s.addressV = Translate::AddressOf(value); break;
    case D3DTSS_BORDERCOLOR: s.borderColor = value; break;
    case D3DTSS_MAGFILTER: s.magFilter = Translate::MagFilterOf(value); break;
    case D3DTSS_MINFILTER: s.minFilter = Translate::MinFilterOf(value); break;
    // The remaining states, such as the mip filter and the coordinate index, are only kept for
    // GetTextureStageState, so the rasterizer need not be updated.
    default: return;
  }
  settingsChanged_ = true;
}

// The access must belong to the texture passed with it, whose reference keeps it valid. A null
// access gives the stage an empty view.
void Direct3DDevice::PutTexture(DWORD stage, ComPtr<IDirectDrawSurface7> texture, ISurfaceAccess* access) {
  textures_[stage] = std::move(texture);
  textureAccess_[stage] = access;
  // The new texture is not yet registered for pending draws, so the next HoldSurfaces has to go
  // through the list again.
  holding_ = false;
  settings_.stages[stage].texture = access ? access->Pixels() : PixelView{};
  settingsChanged_ = true;
}

HRESULT Direct3DDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  return Entry(
      "IDirect3DDevice7::SetRenderState", [&] { return Pair(state, value); },
      [&] {
        // Checked even while recording, so a bad value fails at this call and a stored block
        // contains only values that can be applied unchecked.
        CheckRenderState(state, value);
        if (recording_)
          recording_->Record({StateBlock::Kind::Render, 0, state, value, nullptr});
        else
          PutRenderState(state, value);
        return D3D_OK;
      });
}

HRESULT Direct3DDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  return Entry("IDirect3DDevice7::GetRenderState", [&] {
    // The lookup also guards the index: an unknown state never reaches render_.
    if (!value || !FindRenderState(state)) Fail(DDERR_INVALIDPARAMS);
    *value = render_[state];
    return D3D_OK;
  });
}

HRESULT Direct3DDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
  return Entry(
      "IDirect3DDevice7::SetTextureStageState", [&] { return std::to_string(stage) + ", " + Pair(state, value); },
      [&] {
        // The same order as in SetRenderState: check first, then record or apply. While a block is
        // being recorded, the device's current state does not change.
        CheckStageState(stage, state, value);
        if (recording_)
          recording_->Record({StateBlock::Kind::Stage, stage, state, value, nullptr});
        else
          PutStageState(stage, state, value);
        return D3D_OK;
      });
}

HRESULT Direct3DDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) {
  return Entry("IDirect3DDevice7::GetTextureStageState", [&] {
    // The same bounds as in CheckStageState, without the value range, since nothing is stored.
    if (!value || stage >= DWORD(Raster::kStageCount) || state < D3DTSS_COLOROP || state >= DWORD(kStageStates))
      Fail(DDERR_INVALIDPARAMS);
    *value = stages_[stage][state];
    return D3D_OK;
  });
}

HRESULT Direct3DDevice::SetTexture(DWORD stage, IDirectDrawSurface7* texture) {
  return Entry(
      "IDirect3DDevice7::SetTexture", [&] { return std::to_string(stage) + ", " + Text(texture); },
      [&] {
        if (stage >= DWORD(Raster::kStageCount)) Fail(DDERR_INVALIDPARAMS);
        ISurfaceAccess* access = nullptr;
        // A null texture skips the checks and clears the stage.
        if (texture) {
          ComPtr<ISurfaceAccess> query;
          if (FAILED(texture->QueryInterface(IID_ISurfaceAccess, query.putVoid()))) Fail(DDERR_INVALIDOBJECT);
          if (!(query->Caps() & DDSCAPS_TEXTURE)) Fail(DDERR_INVALIDCAPS);
          access = query.Get();  // kept alive by the surface reference
        }
        // A recording keeps only the surface reference. The access is asked for again when the
        // block is applied.
        if (recording_)
          recording_->Record({StateBlock::Kind::Texture, stage, 0, 0, ComPtr<IDirectDrawSurface7>::Share(texture)});
        else
          PutTexture(stage, ComPtr<IDirectDrawSurface7>::Share(texture), access);
        return D3D_OK;
      });
}

HRESULT Direct3DDevice::GetTexture(DWORD stage, IDirectDrawSurface7** out) {
  return Entry("IDirect3DDevice7::GetTexture", [&] {
    if (!out || stage >= DWORD(Raster::kStageCount)) Fail(DDERR_INVALIDPARAMS);
    *out = ref(textures_[stage].Get());
    return D3D_OK;
  });
}

HRESULT Direct3DDevice::BeginStateBlock() {
  return Entry("IDirect3DDevice7::BeginStateBlock", [&] {
    // One recording at a time; a second call is refused and the open one continues.
    if (recording_) Fail(D3DERR_INBEGINSTATEBLOCK);
    recording_.emplace();
    return D3D_OK;
  });
}

HRESULT Direct3DDevice::EndStateBlock(DWORD* handle) {
  return Entry("IDirect3DDevice7::EndStateBlock", [&] {
    if (!recording_) Fail(D3DERR_NOTINBEGINSTATEBLOCK);
    // Tested before anything changes, so after a null handle the recording is still open and
    // EndStateBlock can be called again.
    if (!handle) Fail(DDERR_INVALIDPARAMS);
    // The counter only moves forward, so the handle of a deleted block is not given out again
    // until the counter wraps.
    const DWORD id = nextBlock_++;
    blocks_.emplace(id, std::move(*recording_));
    recording_.reset();
    *handle = id;
    return D3D_OK;
  });
}

// Applies one recorded setting without checks, since the setters checked it when it was recorded.
// It calls the Put functions directly and so never records.
void Direct3DDevice::Put(const StateBlock::Setting& s) {
  switch (s.kind) {
    case StateBlock::Kind::Render: PutRenderState(s.state, s.value); break;
    case StateBlock::Kind::Stage: PutStageState(s.stage, s.state, s.value); break;
    case StateBlock::Kind::Texture: {
      ISurfaceAccess* access = nullptr;
      if (s.texture) {
        ComPtr<ISurfaceAccess> query;
        // The query's own reference ends with this block; the surface reference passed on below
        // keeps the access alive. If the query fails, the stage gets the texture with an empty
        // view.
        if (SUCCEEDED(s.texture->QueryInterface(IID_ISurfaceAccess, query.putVoid()))) access = query.Get();
      }
      // The texture is passed as a copy, so the block keeps its reference and can be applied
      // again.
      PutTexture(s.stage, s.texture, access);
      break;
    }
  }
}

// Returns the recorded setting with its value replaced by the device's present one. Kind, stage
// and state stay the same, and a texture comes with its own reference.
StateBlock::Setting Direct3DDevice::Current(const StateBlock::Setting& recorded) const {
  StateBlock::Setting now{recorded.kind, recorded.stage, recorded.state, 0, nullptr};
  switch (recorded.kind) {
    case StateBlock::Kind::Render: now.value = render_[recorded.state]; break;
    case StateBlock::Kind::Stage: now.value = stages_[recorded.stage][recorded.state]; break;
    case StateBlock::Kind::Texture: now.texture = textures_[recorded.stage]; break;
  }
  return now;
}

HRESULT Direct3DDevice::ApplyStateBlock(DWORD handle) {
  return Entry(
      "IDirect3DDevice7::ApplyStateBlock", [&] { return std::to_string(handle); },
      [&] {
        if (recording_) Fail(D3DERR_INBEGINSTATEBLOCK);
        const auto block = blocks_.find(handle);
        if (block == blocks_.end()) Fail(D3DERR_INVALIDSTATEBLOCK);
        // Each setting takes the same path as a direct call, so the change flags are raised and
        // the rasterizer is updated at the next clear or draw.
        for (const StateBlock::Setting& s : block->second.Settings()) Put(s);
        return D3D_OK;
      });
}

HRESULT Direct3DDevice::CaptureStateBlock(DWORD handle) {
  return Entry(
      "IDirect3DDevice7::CaptureStateBlock", [&] { return std::to_string(handle); },
      [&] {
        if (recording_) Fail(D3DERR_INBEGINSTATEBLOCK);
        const auto block = blocks_.find(handle);
        if (block == blocks_.end()) Fail(D3DERR_INVALIDSTATEBLOCK);
        // Refreshes the values in place. Which states the block covers was fixed when it was
        // recorded and does not change.
        for (StateBlock::Setting& s : block->second.Settings()) s = Current(s);
        return D3D_OK;
      });
}

HRESULT Direct3DDevice::DeleteStateBlock(DWORD handle) {
  return Entry(
      "IDirect3DDevice7::DeleteStateBlock", [&] { return std::to_string(handle); },
      [&] {
        if (recording_) Fail(D3DERR_INBEGINSTATEBLOCK);
        // erase returns the number of entries removed, so 0 means that the handle is unknown or
        // already deleted.
        if (blocks_.erase(handle) == 0) Fail(D3DERR_INVALIDSTATEBLOCK);
        return D3D_OK;
      });
}

// Asks the surfaces again where their pixels are, so that drawing does not use an outdated
// address. Texture settings are marked changed only if a view differs. The target is always
// marked, because Synchronize makes that comparison itself.
void Direct3DDevice::RefreshViews() {
  for (int s = 0; s < Raster::kStageCount; ++s) {
    const PixelView view = textureAccess_[s] ? textureAccess_[s]->Pixels() : PixelView{};
    if (!SameView(view, settings_.stages[s].texture)) {
      settings_.stages[s].texture = view;
      settingsChanged_ = true;
    }
  }
  targetView_ = targetAccess_->Pixels();
  targetChanged_ = true;
}

// Hands pending changes to the rasterizer, and does nothing when neither flag is set. It has to
// run before each clear or draw, or that call would use the earlier settings.
void Direct3DDevice::Synchronize() {
  if (settingsChanged_) {
    raster_.SetState(settings_);
    // Cleared only after SetState returns, so a failure there leaves the change pending for the
    // next call.
    settingsChanged_ = false;
  }
  if (!targetChanged_) return;
  targetChanged_ = false;
  const PixelView& target = targetView_;
  // The viewport serves as the clip rectangle: x 10, y 20, width 100 and height 50 give 10, 20,
  // 110, 70. SetViewport has kept it inside the target, so the sums fit an int.
  const Raster::ClipRect clip{int(viewport_.dwX), int(viewport_.dwY), int(viewport_.dwX + viewport_.dwWidth),
                              int(viewport_.dwY + viewport_.dwHeight)};
  // Setting the same target or viewport again raises the flag without a real change; the
  // comparison then spares the SetTarget call.
  const Raster::ClipRect& was = raster_.Clip();
  if (!SameView(target, raster_.Target()) || clip.left != was.left || clip.top != was.top ||
      clip.right != was.right || clip.bottom != was.bottom)
    raster_.SetTarget(target, clip);
}

// Registers the target and the bound textures as used by pending draws and takes a reference to
// each, so they survive being unbound or released by the application before the draws finish.
void Direct3DDevice::HoldSurfaces() {
  // Set while the bound surfaces are already registered. SetRenderTarget, PutTexture and
  // FinishDraws clear it.
  if (holding_) return;
  auto hold = [&](IDirectDrawSurface7* surface, ISurfaceAccess* access, bool written) {
    if (!surface || !access) return;
    // A surface may be bound to several stages, or be texture and target at once. Searching by
    // access registers it a single time, matching the single release in FinishDraws.
    Held* found = nullptr;
    for (Held& h : held_)
      if (h.access == access) found = &h;
    if (!found) {
      found = &held_.emplace_back(Held{ComPtr<IDirectDrawSurface7>::Share(surface), access, false});
      access->HoldPendingDraws(this);
    }
    // A target being drawn into counts as busy until its draws are done.
    if (written && !found->written) {
      // The flag pairs one BeginWrite with one EndWrite. A surface first held as a texture and
      // later made the target is upgraded here.
      found->written = true;
      access->BeginWrite();
    }
  };
  // Only the target is marked as written; the textures are just read.
  hold(target_.Get(), targetAccess_, true);
  for (int s = 0; s < Raster::kStageCount; ++s) hold(textures_[s].Get(), textureAccess_[s], false);
  // Set last: if registering a surface throws, the next call goes through the list again and finds
  // those already held.
  holding_ = true;
}

// Waits for the rasterizer, then undoes what HoldSurfaces did. The release sits in a destructor,
// so it also happens when Finish throws.
void Direct3DDevice::FinishDraws() {
  struct LetGo {
    Direct3DDevice& device;
    ~LetGo() {
      for (const Held& h : device.held_) {
        h.access->ReleasePendingDraws(&device);
        if (h.written) h.access->EndWrite();
      }
      // The swap that follows empties held_ before the references are dropped, so a release that
      // leads back into this device finds nothing held.
      device.holding_ = false;
      // The last reference to a surface may go here.
      std::vector<Held>().swap(device.held_);
    }
  } letGo{*this};
  raster_.Finish();
}

HRESULT Direct3DDevice::Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE, DWORD) {
  return Entry(
      "IDirect3DDevice7::Clear", [&] { return std::to_string(count) + ", " + Hex(flags) + ", " + Hex(color); },
      [&] {
        if (count > 0 && !rects) Fail(DDERR_INVALIDPARAMS);
        // The device has no depth or stencil buffer, so asking for either fails the whole call,
        // even together with the target flag. The depth and stencil arguments are unnamed because
        // nothing reads them.
        if (flags & D3DCLEAR_ZBUFFER) Fail(D3DERR_ZBUFFER_NOTPRESENT);
        if (flags & D3DCLEAR_STENCIL) Fail(D3DERR_STENCILBUFFER_NOTPRESENT);
        if (!(flags & D3DCLEAR_TARGET)) Fail(DDERR_INVALIDPARAMS);
        // Clear may come outside a scene, where BeginScene has not refreshed the views.
        RefreshViews();
        Synchronize();
        std::vector<Raster::ClipRect> areas;
        // The list is built before HoldSurfaces, so running out of memory here leaves no surface
        // newly held.
        areas.reserve(count);
        for (DWORD i = 0; i < count; ++i) areas.push_back({rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
        HoldSurfaces();
        raster_.Clear(areas.data(), areas.size(), color);
        return D3D_OK;
      });
}

HRESULT Direct3DDevice::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexType, LPVOID vertices, DWORD count,
                                      DWORD flags) {
  return Entry(
      "IDirect3DDevice7::DrawPrimitive",
      [&] { return std::to_string(type) + ", " + Hex(vertexType) + ", " + std::to_string(count) + ", " + Hex(flags); },
      [&] {
        // Only transformed and lit vertices are taken, which is why the pointer can be cast to
        // D3DTLVERTEX further down.
        if (vertexType != D3DFVF_TLVERTEX) Fail(D3DERR_INVALIDVERTEXTYPE);
        if (count > 0 && !vertices) Fail(DDERR_INVALIDPARAMS);
        if (!inScene_) Fail(D3DERR_SCENE_NOT_IN_SCENE);
        // Wireframe and point fill are accepted by SetRenderState but refused here, when something
        // is drawn with them.
        if (render_[D3DRENDERSTATE_FILLMODE] != D3DFILL_SOLID) Fail(DDERR_UNSUPPORTED);
        Synchronize();
        HoldSurfaces();
        Raster::Primitive primitive;
        // A type that exists but is not drawn, such as a line list, answers unsupported; an
        // unknown number answers invalid primitive type.
        if (!Translate::PrimitiveOf(type, primitive))
          return type == D3DPT_POINTLIST || type == D3DPT_LINELIST || type == D3DPT_LINESTRIP
                     ? DDERR_UNSUPPORTED
                     : D3DERR_INVALIDPRIMITIVETYPE;
        // Read for each draw because operations can be withheld at any time. The translation to
        // allowedOps_ is repeated only when the caps have changed.
        const DWORD caps = Direct3DCaps::TextureOpCaps();
        if (caps != allowedCaps_) {
          allowedCaps_ = caps;
          allowedOps_ = Translate::StageOpsOf(caps);
        }
        // The rasterizer gets the vertices with a function to convert them, and the operations it
        // may use. Its result is translated to a status; finishing the drawing is left to
        // FinishDraws.
        return Translate::ResultOf(raster_.DrawConverted(primitive, static_cast<const D3DTLVERTEX*>(vertices), count,
                                                         allowedOps_, Translate::ConvertVertex));
      });
}

}  // namespace Orvane::System::Display
