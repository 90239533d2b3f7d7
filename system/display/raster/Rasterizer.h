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

  // Draws pre-transformed triangles. Answers the refusal of CheckState,
  // DDERR_UNSUPPORTED for points and lines, D3DERR_INVALIDPRIMITIVETYPE for
  // unknown types. Counts that make no whole triangle draw nothing.
  HRESULT Draw(D3DPRIMITIVETYPE type, const D3DTLVERTEX* vertices, std::size_t count,
               DWORD textureOpCaps = ImplementedTextureOps());

  // Sets the rectangles (inside the viewport) to the colour; no rectangles
  // means the whole viewport.
  void Clear(const ClipRect* rects, std::size_t count, D3DCOLOR color) noexcept;

 private:
  // CheckState's answer, kept until the state or the caps change.
  HRESULT Check(DWORD textureOpCaps) noexcept;
  void Validate() noexcept;
  void DrawTriangle(const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c, bool reversed, int flatVertex);
  // Corners top-left, top-right, bottom-left, bottom-right of a quad drawn as
  // two triangles; false when it is no axis-aligned rectangle with one plane.
  bool DrawRectangle(const D3DTLVERTEX& tl, const D3DTLVERTEX& tr, const D3DTLVERTEX& bl, const D3DTLVERTEX& br);
  // The two triangles of a quad, on the fast path.
  void DrawQuad(const D3DTLVERTEX* const (&first)[3], bool firstReversed, const D3DTLVERTEX* const (&second)[3],
                bool secondReversed, int flatVertex);
  SetupParams Params(bool reversed, int flatVertex) const noexcept;

  RasterState state_;
  PixelView target_{};
  ClipRect clip_;
  // Dirty bits: the state since it was checked, the routines since they
  // were chosen, the target since then.
  bool stateDirty_ = true;
  bool routinesDirty_ = true;
  bool targetDirty_ = true;
  HRESULT checked_ = D3D_OK;
  DWORD checkedCaps_ = 0;
  StageSpaces spaces_;
  TexSpace spaceList_[kMaxSpaces];
  int spaceCount_ = 0;
  bool reference_ = false;
  FastRasterizer fast_;
  std::vector<Triangle> triangles_;
  Triangle rectangle_;
};

}  // namespace Orvane::System::Raster
