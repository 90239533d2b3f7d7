#include "system/display/raster/Rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Orvane::System::Raster {
namespace {

std::atomic<bool> forceReference{false};

bool SameVertex(const D3DTLVERTEX& a, const D3DTLVERTEX& b) noexcept {
  return a.sx == b.sx && a.sy == b.sy && a.color == b.color && a.specular == b.specular && a.tu == b.tu &&
         a.tv == b.tv;
}

std::int64_t CeilPixel(float coordinate) noexcept {
  const std::int64_t units = SnapCoordinate(coordinate);
  constexpr std::int64_t unit = 1 << kSubPixelBits;
  return units >= 0 ? (units + unit - 1) / unit : -((-units) / unit);
}

}  // namespace

void Rasterizer::ForceReference(bool on) noexcept { forceReference.store(on, std::memory_order_relaxed); }
bool Rasterizer::ReferenceForced() noexcept { return forceReference.load(std::memory_order_relaxed); }

void Rasterizer::SetState(const RasterState& state) noexcept {
  state_ = state;
  stateDirty_ = true;
}

void Rasterizer::SetPixelSettings(const PixelSettings& pixel) noexcept {
  state_.pixel = pixel;
  stateDirty_ = true;
}

void Rasterizer::SetStage(int stage, const StageSettings& settings) noexcept {
  if (stage < 0 || stage >= kStageCount) return;
  state_.stages[stage] = settings;
  stateDirty_ = true;
}

void Rasterizer::SetTarget(const PixelView& target, const ClipRect& viewport) noexcept {
  target_ = target;
  clip_.left = std::max(0, viewport.left);
  clip_.top = std::max(0, viewport.top);
  clip_.right = std::min(target.width, viewport.right);
  clip_.bottom = std::min(target.height, viewport.bottom);
  targetDirty_ = true;
}

HRESULT Rasterizer::Check(DWORD textureOpCaps) noexcept {
  if (stateDirty_ || textureOpCaps != checkedCaps_) {
    checked_ = CheckState(state_, textureOpCaps);
    checkedCaps_ = textureOpCaps;
    // The routines follow the state, whatever the answer.
    stateDirty_ = false;
    routinesDirty_ = true;
  }
  return checked_;
}

void Rasterizer::Validate() noexcept {
  if (!routinesDirty_ && !targetDirty_) return;
  spaceCount_ = 0;
  spaces_ = StageSpaces{};
  for (int s = 0; s < kStageCount; ++s) {
    const StageSettings& st = state_.stages[s];
    if (st.colorOp == D3DTOP_DISABLE) break;
    if (!st.HasTexture()) continue;
    // The vertices carry one set of coordinates; a stage naming a later set
    // reads the last one there is.
    const TexSpace space{st.texture.width, st.texture.height, st.addressU, st.addressV};
    int found = 0;
    while (found < spaceCount_ && !(spaceList_[found] == space)) ++found;
    if (found == spaceCount_) spaceList_[spaceCount_++] = space;
    spaces_.of[s] = found;
  }
  fast_.Prepare(state_, spaces_, target_.format);
  routinesDirty_ = targetDirty_ = false;
}

SetupParams Rasterizer::Params(bool reversed, int flatVertex) const noexcept {
  SetupParams p;
  p.clip = clip_;
  switch (state_.pixel.cullMode) {
    case D3DCULL_CW: p.cull = reversed ? Cull::CounterClockwise : Cull::Clockwise; break;
    case D3DCULL_CCW: p.cull = reversed ? Cull::Clockwise : Cull::CounterClockwise; break;
    default: p.cull = Cull::None; break;
  }
  p.flatVertex = state_.pixel.shadeMode == D3DSHADE_FLAT ? flatVertex : -1;
  p.spaces = spaceList_;
  p.spaceCount = spaceCount_;
  return p;
}

void Rasterizer::DrawTriangle(const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c, bool reversed,
                              int flatVertex) {
  triangles_.clear();
  SetupTriangle(a, b, c, Params(reversed, flatVertex), triangles_);
  for (const Triangle& t : triangles_) {
    if (reference_)
      ReferenceRasterizer::Draw(t, state_, spaces_, target_);
    else
      fast_.DrawTriangle(t, target_);
  }
}

void Rasterizer::DrawQuad(const D3DTLVERTEX* const (&first)[3], bool firstReversed, const D3DTLVERTEX* const (&second)[3],
                          bool secondReversed, int flatVertex) {
  triangles_.clear();
  SetupTriangle(*first[0], *first[1], *first[2], Params(firstReversed, flatVertex), triangles_);
  const std::size_t firstCount = triangles_.size();
  SetupTriangle(*second[0], *second[1], *second[2], Params(secondReversed, flatVertex), triangles_);
  if (firstCount == 1 && triangles_.size() == 2) {
    fast_.DrawPair(triangles_[0], triangles_[1], target_);
    return;
  }
  for (const Triangle& t : triangles_) fast_.DrawTriangle(t, target_);
}

bool Rasterizer::DrawRectangle(const D3DTLVERTEX& tl, const D3DTLVERTEX& tr, const D3DTLVERTEX& bl,
                               const D3DTLVERTEX& br) {
  const bool aligned = tl.sy == tr.sy && bl.sy == br.sy && tl.sx == bl.sx && tr.sx == br.sx;
  const bool oneColour = tl.color == tr.color && tl.color == bl.color && tl.color == br.color &&
                         tl.specular == tr.specular && tl.specular == bl.specular && tl.specular == br.specular;
  const bool affine = tl.tu == bl.tu && tr.tu == br.tu && tl.tv == tr.tv && bl.tv == br.tv;
  if (!aligned || !oneColour || !affine) return false;
  for (const D3DTLVERTEX* p : {&tl, &br})
    if (!(std::fabs(p->sx) <= kGuardBand && std::fabs(p->sy) <= kGuardBand)) return false;
  if (!SetupRectangle(tl, tr, bl, Params(false, 0), rectangle_)) return true;
  const int x0 = int(std::max<std::int64_t>(clip_.left, CeilPixel(std::min(tl.sx, tr.sx))));
  const int x1 = int(std::min<std::int64_t>(clip_.right, CeilPixel(std::max(tl.sx, tr.sx))));
  const int y0 = int(std::max<std::int64_t>(clip_.top, CeilPixel(std::min(tl.sy, bl.sy))));
  const int y1 = int(std::min<std::int64_t>(clip_.bottom, CeilPixel(std::max(tl.sy, bl.sy))));
  if (x0 < x1 && y0 < y1) fast_.DrawRectangle(rectangle_, x0, y0, x1, y1, target_);
  return true;
}

HRESULT Rasterizer::Draw(D3DPRIMITIVETYPE type, const D3DTLVERTEX* v, std::size_t count, DWORD textureOpCaps) {
  switch (type) {
    case D3DPT_TRIANGLELIST:
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: break;
    case D3DPT_POINTLIST:
    case D3DPT_LINELIST:
    case D3DPT_LINESTRIP: return DDERR_UNSUPPORTED;
    default: return D3DERR_INVALIDPRIMITIVETYPE;
  }
  if (count > 0 && !v) return DDERR_INVALIDPARAMS;
  if (const HRESULT hr = Check(textureOpCaps); FAILED(hr)) return hr;
  if (!target_.bits || clip_.Empty() || count < 3) return D3D_OK;
  Validate();
  reference_ = ReferenceForced();

  switch (type) {
    case D3DPT_TRIANGLELIST:
      for (std::size_t i = 0; i + 2 < count;) {
        // Quads as two triangles (0, 1, 2), (1, 3, 2) sharing a diagonal.
        if (!reference_ && i + 5 < count && SameVertex(v[i + 3], v[i + 1]) && SameVertex(v[i + 5], v[i + 2])) {
          if (!DrawRectangle(v[i], v[i + 1], v[i + 2], v[i + 4]))
            DrawQuad({&v[i], &v[i + 1], &v[i + 2]}, false, {&v[i + 3], &v[i + 4], &v[i + 5]}, false, 0);
          i += 6;
          continue;
        }
        DrawTriangle(v[i], v[i + 1], v[i + 2], false, 0);
        i += 3;
      }
      break;
    case D3DPT_TRIANGLESTRIP:
      if (!reference_ && count == 4) {
        // Every second triangle of a strip runs the other way round.
        if (!DrawRectangle(v[0], v[1], v[2], v[3])) DrawQuad({&v[0], &v[1], &v[2]}, false, {&v[1], &v[2], &v[3]}, true, 0);
        break;
      }
      for (std::size_t i = 0; i + 2 < count; ++i) DrawTriangle(v[i], v[i + 1], v[i + 2], i % 2 == 1, 0);
      break;
    default:
      for (std::size_t i = 0; i + 2 < count; ++i) DrawTriangle(v[0], v[i + 1], v[i + 2], false, 1);
      break;
  }
  return D3D_OK;
}

void Rasterizer::Clear(const ClipRect* rects, std::size_t count, D3DCOLOR color) noexcept {
  if (!target_.bits) return;
  const std::uint32_t value = TargetValue(target_.format, color);
  auto fill = [&](const ClipRect& r) {
    const int left = std::max(r.left, clip_.left), right = std::min(r.right, clip_.right);
    const int top = std::max(r.top, clip_.top), bottom = std::min(r.bottom, clip_.bottom);
    if (left >= right || top >= bottom) return;
    for (int y = top; y < bottom; ++y) {
      std::uint8_t* row = target_.bits + std::ptrdiff_t(y) * target_.pitch;
      if (target_.format == PixelFormat::R5G6B5)
        std::fill_n(reinterpret_cast<std::uint16_t*>(row) + left, right - left, std::uint16_t(value));
      else
        std::fill_n(reinterpret_cast<std::uint32_t*>(row) + left, right - left, value);
    }
  };
  if (count == 0)
    fill(clip_);
  else
    for (std::size_t i = 0; i < count; ++i) fill(rects[i]);
}

}  // namespace Orvane::System::Raster
