/*
 * Turns vertex lists, strips and fans into triangles, quads and rectangles and hands them to the
 * fast or the reference path. Setters store settings and raise dirty flags where needed; Draw then
 * runs Check, which judges the state, and Validate, which rebuilds the texture spaces and
 * routines, before any geometry is set up. Quads try DrawRectangle first, then DrawQuad, which
 * falls back to a pair or single triangles. The triangle, quad and outline members are scratch
 * space reused from draw to draw.
 */
#include "system/display/raster/Rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Orvane::System::Raster {
namespace {

std::atomic<bool> forceReference{false};

// An exact comparison: corners that differ in the last bit, or hold a NaN, do not count as shared.
bool SameVertex(const Vertex& a, const Vertex& b) noexcept {
  return a.x == b.x && a.y == b.y && a.diffuse == b.diffuse && a.specular == b.specular && a.u == b.u &&
         a.v == b.v;
}

// The first whole pixel at or after the snapped coordinate. Division truncates towards zero, so
// each sign needs its own form: with 256 units to a pixel, 257 gives 512 / 256 = 2, and -257 gives
// -(257 / 256) = -1.
std::int64_t CeilPixel(float coordinate) noexcept {
  const std::int64_t units = SnapCoordinate(coordinate);
  constexpr std::int64_t kUnit = 1 << kSubPixelBits;
  return units >= 0 ? (units + kUnit - 1) / kUnit : -((-units) / kUnit);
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
  // The routines depend on the target's format alone: another place of the
  // same kind (each tile of a frame) keeps them.
  if (target.format != target_.format) targetDirty_ = true;
  target_ = target;
  // A viewport wholly outside the target leaves right <= left or bottom <= top; Draw and Clear
  // then touch no pixel.
  clip_.left = std::max(0, viewport.left);
  clip_.top = std::max(0, viewport.top);
  clip_.right = std::min(target.width, viewport.right);
  clip_.bottom = std::min(target.height, viewport.bottom);
}

DrawResult Rasterizer::Check(StageOpSet allowedOps) noexcept {
  if (stateDirty_ || allowedOps != checkedOps_) {
    checked_ = CheckState(state_, allowedOps);
    checkedOps_ = allowedOps;
    // The routines follow the state, whatever the answer.
    stateDirty_ = false;
    // With stateDirty_ cleared, a refusal in Draw would lose the change, so this flag carries it
    // on to the next Validate.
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
    // The cascade ends at the first disabled stage, so textures bound beyond it get no space.
    if (st.colorOp == StageOp::Disable) break;
    if (!st.HasTexture()) continue;
    // The vertices carry one set of coordinates; a stage naming a later set
    // reads the last one there is.
    const TexSpace space{st.texture.width, st.texture.height, st.addressU, st.addressV};
    int found = 0;
    while (found < spaceCount_ && !(spaceList_[found] == space)) ++found;
    // Stages with equal spaces share one entry: two 256 x 256 wrapped textures both use 0, and a
    // 64 x 64 one after them gets 1.
    if (found == spaceCount_) spaceList_[spaceCount_++] = space;
    spaces_.of[s] = found;
  }
  fast_.Prepare(state_, spaces_, target_.format);
  routinesDirty_ = targetDirty_ = false;
}

SetupParams Rasterizer::Params(bool reversed, int flatVertex) const noexcept {
  SetupParams p;
  p.clip = clip_;
  // The culling named follows the order of the vertices as given; every
  // second triangle of a strip has them the other way round.
  switch (state_.pixel.cull) {
    case Cull::Clockwise: p.cull = reversed ? Cull::CounterClockwise : Cull::Clockwise; break;
    case Cull::CounterClockwise: p.cull = reversed ? Cull::Clockwise : Cull::CounterClockwise; break;
    default: p.cull = Cull::None; break;
  }
  p.flatVertex = state_.pixel.shading == Shading::Flat ? flatVertex : -1;
  p.spaces = spaceList_;
  p.spaceCount = spaceCount_;
  return p;
}

void Rasterizer::DrawTriangle(const Vertex& a, const Vertex& b, const Vertex& c, bool reversed,
                              int flatVertex) {
  // SetupTriangle appends to the list, so the last draw's triangles must go first.
  triangles_.clear();
  SetupTriangle(a, b, c, Params(reversed, flatVertex), triangles_);
  for (const Triangle& t : triangles_) {
    if (reference_)
      ReferenceRasterizer::Draw(t, state_, spaces_, target_);
    else
      fast_.DrawTriangle(t, target_);
  }
}

void Rasterizer::DrawQuad(const Vertex* const (&first)[3], bool firstReversed, const Vertex* const (&second)[3],
                          bool secondReversed, const Vertex& last, int flatVertex) {
  if (SetupQuad(first, Params(firstReversed, flatVertex), second, Params(secondReversed, flatVertex), last, quad_,
                outline_)) {
    fast_.DrawQuad(quad_[0], quad_[1], outline_, target_);
    return;
  }
  triangles_.clear();
  SetupTriangle(*first[0], *first[1], *first[2], Params(firstReversed, flatVertex), triangles_);
  const std::size_t firstCount = triangles_.size();
  SetupTriangle(*second[0], *second[1], *second[2], Params(secondReversed, flatVertex), triangles_);
  // Only one whole triangle from each half can be drawn as a pair; testing firstCount too rules
  // out totals such as 0 + 2.
  if (firstCount == 1 && triangles_.size() == 2) {
    // Inside the guard band, the triangles come from the snapped corners.
    const Vertex* corners[4] = {first[0], first[1], first[2], &last};
    bool inGuardBand = true;
    for (const Vertex* p : corners)
      inGuardBand &= std::fabs(p->x) <= kGuardBand && std::fabs(p->y) <= kGuardBand;
    std::int64_t xs[4] = {}, ys[4] = {};
    // Snapping runs only when all corners lie within the guard band, which keeps the products in
    // OutlineQuad inside 64 bits.
    for (int i = 0; inGuardBand && i < 4; ++i) {
      xs[i] = SnapCoordinate(corners[i]->x);
      ys[i] = SnapCoordinate(corners[i]->y);
    }
    if (inGuardBand && OutlineQuad(triangles_[0], triangles_[1], xs, ys, outline_))
      fast_.DrawQuad(triangles_[0], triangles_[1], outline_, target_);
    else
      fast_.DrawPair(triangles_[0], triangles_[1], target_);
    return;
  }
  for (const Triangle& t : triangles_) fast_.DrawTriangle(t, target_);
}

// Answers false before anything is drawn, so the caller can still take DrawQuad; true means the
// quad is dealt with, even if no pixel was touched.
bool Rasterizer::DrawRectangle(const Vertex& tl, const Vertex& tr, const Vertex& bl,
                               const Vertex& br) {
  const bool aligned = tl.y == tr.y && bl.y == br.y && tl.x == bl.x && tr.x == br.x;
  const bool oneColour = tl.diffuse == tr.diffuse && tl.diffuse == bl.diffuse && tl.diffuse == br.diffuse &&
                         tl.specular == tr.specular && tl.specular == bl.specular && tl.specular == br.specular;
  const bool affine = tl.u == bl.u && tr.u == br.u && tl.v == tr.v && bl.v == br.v;
  if (!aligned || !oneColour || !affine) return false;
  // With the sides aligned, these two opposite corners hold every x and y of the four.
  for (const Vertex* p : {&tl, &br})
    if (!(std::fabs(p->x) <= kGuardBand && std::fabs(p->y) <= kGuardBand)) return false;
  if (!SetupRectangle(tl, tr, bl, Params(false, 0), rectangle_)) return true;
  // Pixels run from the rounded-up low side to just before the rounded-up high side, so abutting
  // rectangles neither overlap nor leave a gap: 10.5 to 20 gives 11 to 19. min and max allow
  // mirrored corners, and the clip is applied in 64 bits before the cast to int.
  const int x0 = int(std::max<std::int64_t>(clip_.left, CeilPixel(std::min(tl.x, tr.x))));
  const int x1 = int(std::min<std::int64_t>(clip_.right, CeilPixel(std::max(tl.x, tr.x))));
  const int y0 = int(std::max<std::int64_t>(clip_.top, CeilPixel(std::min(tl.y, bl.y))));
  const int y1 = int(std::min<std::int64_t>(clip_.bottom, CeilPixel(std::max(tl.y, bl.y))));
  if (x0 < x1 && y0 < y1) fast_.DrawRectangle(rectangle_, x0, y0, x1, y1, target_);
  return true;
}

DrawResult Rasterizer::Draw(Primitive type, const Vertex* v, std::size_t count, StageOpSet allowedOps) {
  if (count > 0 && !v) return DrawResult::NoVertices;
  if (const DrawResult checked = Check(allowedOps); checked != DrawResult::Done) return checked;
  if (!target_.bits || clip_.Empty() || count < 3) return DrawResult::Done;
  Validate();
  // Read once, so a change of the forced flag in mid-draw cannot split one draw between the two
  // paths.
  reference_ = ReferenceForced();

  switch (type) {
    case Primitive::TriangleList:
      // Each round takes six vertices when the fourth repeats the second and the sixth the third,
      // otherwise three; one or two left over draw nothing. The quad routines draw with fast_
      // alone, hence the test of reference_.
      for (std::size_t i = 0; i + 2 < count;) {
        // Quads as two triangles (0, 1, 2), (1, 3, 2) sharing a diagonal.
        if (!reference_ && i + 5 < count && SameVertex(v[i + 3], v[i + 1]) && SameVertex(v[i + 5], v[i + 2])) {
          if (!DrawRectangle(v[i], v[i + 1], v[i + 2], v[i + 4]))
            DrawQuad({&v[i], &v[i + 1], &v[i + 2]}, false, {&v[i + 3], &v[i + 4], &v[i + 5]}, false, v[i + 4], 0);
          i += 6;
          continue;
        }
        DrawTriangle(v[i], v[i + 1], v[i + 2], false, 0);
        i += 3;
      }
      break;
    case Primitive::TriangleStrip:
      if (!reference_ && count == 4) {
        // Every second triangle of a strip runs the other way round.
        if (!DrawRectangle(v[0], v[1], v[2], v[3])) DrawQuad({&v[0], &v[1], &v[2]}, false, {&v[1], &v[2], &v[3]}, true, v[3], 0);
        break;
      }
      for (std::size_t i = 0; i + 2 < count; ++i) DrawTriangle(v[i], v[i + 1], v[i + 2], i % 2 == 1, 0);
      break;
    default:
      // Every triangle of the fan keeps v[0]; flat shading takes corner 1, which is v[i + 1], as
      // v[0] would give the whole fan one colour.
      for (std::size_t i = 0; i + 2 < count; ++i) DrawTriangle(v[0], v[i + 1], v[i + 2], false, 1);
      break;
  }
  return DrawResult::Done;
}

void Rasterizer::Clear(const ClipRect* rects, std::size_t count, std::uint32_t color) noexcept {
  if (!target_.bits) return;
  const std::uint32_t value = TargetValue(target_.format, color);
  auto fill = [&](const ClipRect& r) {
    const int left = std::max(r.left, clip_.left), right = std::min(r.right, clip_.right);
    const int top = std::max(r.top, clip_.top), bottom = std::min(r.bottom, clip_.bottom);
    if (left >= right || top >= bottom) return;
    for (int y = top; y < bottom; ++y) {
      // pitch counts bytes, so the row is found on the byte pointer and left is added only after
      // the cast to the pixel type.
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
