/*
 * Draws one triangle pixel by pixel in plain steps: edge test, shading, alpha test, blend, write.
 */
#include "system/display/raster/ReferenceRasterizer.h"

namespace Orvane::System::Raster {

void ReferenceRasterizer::Draw(const Triangle& t, const RasterState& state, const StageSpaces& spaces,
                               const PixelView& target) noexcept {
  // Nothing is clipped here, so the triangle's inclusive bounds must already lie inside the
  // target.
  for (int py = t.minY; py <= t.maxY; ++py) {
    for (int px = t.minX; px <= t.maxX; ++px) {
      if (t.edges[0].At(px, py) < 0 || t.edges[1].At(px, py) < 0 || t.edges[2].At(px, py) < 0) continue;
      const Color4 color = ShadePixel(state, InputsAt(t, spaces, px, py));
      if (!AlphaTestPasses(state.pixel, color[kAlpha])) continue;
      WriteTarget(target, px, py, BlendPixel(state.pixel, color, ReadTarget(target, px, py)));
    }
  }
}

}  // namespace Orvane::System::Raster
