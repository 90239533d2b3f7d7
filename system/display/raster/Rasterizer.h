#pragma once
// The rasterizer a 3-D device draws with: it holds the settings, the target
// and its viewport, assembles triangles from lists, strips and fans, and
// sends them to the fast rasterizer (or, when forced, to the reference
// one). Settings are checked and the span routines chosen lazily, at the
// first draw after a change.
#include <cstddef>
#include <vector>

#include "system/display/raster/FastRasterizer.h"
#include "system/display/raster/PixelPipeline.h"
#include "system/display/raster/ReferenceRasterizer.h"
#include "system/display/raster/TriangleSetup.h"

namespace Orvane::System::Raster {

class Rasterizer {
 public:
  // Makes every draw take the reference path (tests and debugging).
  static void ForceReference(bool on) noexcept;
  static bool ReferenceForced() noexcept;

  const RasterState& State() const noexcept { return state_; }
  void SetState(const RasterState& state) noexcept;
  void SetPixelSettings(const PixelSettings& pixel) noexcept;
  void SetStage(int stage, const StageSettings& settings) noexcept;

  // The viewport is kept inside the target.
  void SetTarget(const PixelView& target, const ClipRect& viewport) noexcept;
  const PixelView& Target() const noexcept { return target_; }
  const ClipRect& Clip() const noexcept { return clip_; }

  // Draws screen-space triangles with the operations in `allowedOps`.
  // Answers the refusal of CheckState, or NoVertices for a count without
  // vertices. Counts that make no whole triangle draw nothing.
  DrawResult Draw(Primitive type, const Vertex* vertices, std::size_t count,
                  StageOpSet allowedOps = ImplementedStageOps());

  // Sets the rectangles (inside the viewport) to the colour; no rectangles
  // means the whole viewport.
  void Clear(const ClipRect* rects, std::size_t count, std::uint32_t color) noexcept;

 private:
  // CheckState's answer, kept until the state or the operations allowed change.
  DrawResult Check(StageOpSet allowedOps) noexcept;
  void Validate() noexcept;
  void DrawTriangle(const Vertex& a, const Vertex& b, const Vertex& c, bool reversed, int flatVertex);
  // Corners top-left, top-right, bottom-left, bottom-right of a quad drawn as
  // two triangles; false when it is no axis-aligned rectangle with one plane.
  bool DrawRectangle(const Vertex& tl, const Vertex& tr, const Vertex& bl, const Vertex& br);
  // The two triangles of a quad, on the fast path; `last` is the corner of
  // the second that the first lacks.
  void DrawQuad(const Vertex* const (&first)[3], bool firstReversed, const Vertex* const (&second)[3],
                bool secondReversed, const Vertex& last, int flatVertex);
  SetupParams Params(bool reversed, int flatVertex) const noexcept;

  RasterState state_;
  PixelView target_{};
  ClipRect clip_;
  // Dirty bits: the state since it was checked, the routines since they
  // were chosen, the target's format since then.
  bool stateDirty_ = true;
  bool routinesDirty_ = true;
  bool targetDirty_ = true;
  DrawResult checked_ = DrawResult::Done;
  StageOpSet checkedOps_ = 0;
  StageSpaces spaces_;
  TexSpace spaceList_[kMaxSpaces];
  int spaceCount_ = 0;
  bool reference_ = false;
  FastRasterizer fast_;
  std::vector<Triangle> triangles_;
  Triangle rectangle_;
  Triangle quad_[2];
  QuadOutline outline_;
};

}  // namespace Orvane::System::Raster
