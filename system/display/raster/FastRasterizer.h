#pragma once
// The rasterizer for real work. Prepare() looks at the settings once per
// change and decides how spans are drawn: states whose texture stages
// reduce to "texel times mask plus light, then replace or source-over"
// (the sprites of a game) run vector span routines; everything else runs
// the pixel pipeline along spans. Triangles are scanned row by row with
// exact incremental edge walking; the two halves of a quad are walked
// together, or as one outline, or (small textured quads, where the vector
// routines can) tested a block of pixels at a time against its edges;
// axis-aligned rectangles skip the edges. The pixels are identical to
// those of the reference rasterizer.
#include <cstdint>

#include "system/display/raster/PixelInputs.h"
#include "system/display/raster/QuadOutline.h"
#include "system/display/raster/SpanKernels.h"
#include "system/display/raster/TriangleSetup.h"

namespace Orvane::System::Raster {

class FastRasterizer {
 public:
  void Prepare(const RasterState& state, const StageSpaces& spaces, PixelFormat targetFormat) noexcept;
  // Whether the settings Prepare saw run on the span routines (for
  // triangles of one colour); false: every span runs the pixel pipeline.
  bool UsesSpanRoutines() const noexcept { return vectorizable_; }

  void DrawTriangle(const Triangle& triangle, const PixelView& target) noexcept;
  // Two triangles, row by row, each row of the first before that of the
  // second: the pixels of drawing one after the other. Where the spans of
  // a row meet (the halves of a quad), they are drawn as one.
  void DrawPair(const Triangle& first, const Triangle& second, const PixelView& target) noexcept;
  // The two triangles of a quad by its outline (see QuadOutline): the
  // pixels of DrawPair, with one walk of the rows.
  void DrawQuad(const Triangle& first, const Triangle& second, const QuadOutline& outline,
                const PixelView& target) noexcept;
  // Fills the pixels [x0, x1) x [y0, y1) from the planes of `triangle`.
  void DrawRectangle(const Triangle& triangle, int x0, int y0, int x1, int y1, const PixelView& target) noexcept;

 private:
  class GatherRows;

  // What one triangle needs while its spans are drawn.
  struct Job {
    const Triangle* triangle = nullptr;
    const PixelView* target = nullptr;
    SpanKernel kernel = nullptr;  // null: the pixel pipeline
    SpanParams params{};
    GatherKernel gather = nullptr;
    QuadKernel quad = nullptr;
  };

  Job Begin(const Triangle& triangle, const PixelView& target) const noexcept;
  void Span(const Job& job, int y, int x0, int x1) const noexcept;
  void KernelSpan(const Job& job, int y, int x0, int x1) const noexcept;
  void PipelineSpan(const Job& job, int y, int x0, int x1) const noexcept;
  // Queues the pixels [x0, split) of `left` and [split, x1] of `right` (or
  // of `left` alone, when split > x1) as one gathered row; false (nothing
  // queued) when that needs addressing outside the texture.
  bool Queue(GatherRows& rows, const PixelView& target, const Triangle& left, const Triangle& right, int y, int x0,
             int split, int x1) const noexcept;
  TexelSteps Steps(const Triangle& left, const Triangle& right) const noexcept;
  // Draws a quad of one routine by its quad routine, a block of pixels at
  // a time; false (nothing drawn) where its box is too wide for that to
  // pay or its edges do not fit that routine's 32 bits.
  bool DrawByBlocks(const Job& job, const Triangle& first, const Triangle& second, const QuadOutline& outline,
                    const PixelView& target) const noexcept;
  void FetchTexels(std::uint32_t* out, const Triangle& t, int y, int x0, int n) const noexcept;
  // Whether the texel coordinates of the span [x0, x1] lie in the texture.
  bool Inside(const Triangle& t, int y, int x0, int x1) const noexcept;
  // The target pixel (x, y).
  static std::uint8_t* At(const PixelView& target, int x, int y) noexcept;

  // Grey: the texel mixed with the diffuse alpha by the factor's alpha,
  // dotted with the factor (the monotone mode's stages).
  enum class Term : std::uint8_t { Diffuse, Texture, Modulate, TextureAddInverseDiffuse, Grey, Other };

  const RasterState* state_ = nullptr;
  StageSpaces spaces_;
  bool vectorizable_ = false;
  bool textured_ = false;
  Term color_ = Term::Other;
  Term alpha_ = Term::Other;
  int textureStage_ = -1;
  SpanBlend blend_ = SpanBlend::Replace;
  SpanTarget target_ = SpanTarget::Xrgb32;
  // Power-of-two textures that repeat in both directions wrap by masking.
  bool wrapsByMask_ = false;
  TexelSource source_{};
  // The routines, without and with an addend, chosen by Prepare.
  SpanKernel kernels_[2] = {};
  GatherKernel gathers_[2] = {};
  QuadKernel quads_[2] = {};
};

}  // namespace Orvane::System::Raster
