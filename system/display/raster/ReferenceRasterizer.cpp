#include "system/display/raster/ReferenceRasterizer.h"

namespace Orvane::System::Raster {

PixelInputs ReferenceRasterizer::Inputs(const Triangle& t, const StageSpaces& spaces, int px, int py) noexcept {
  PixelInputs in;
  for (int ch = 0; ch < 4; ++ch) {
    in.diffuse[ch] = FixedToChannel(t.diffuse[ch].At(px, py));
    in.specular[ch] = FixedToChannel(t.specular[ch].At(px, py));
  }
  for (int s = 0; s < kStageCount; ++s) {
    const int space = spaces.of[s];
    if (space < 0) continue;
    in.u[s] = t.u[space].At(px, py);
    in.v[s] = t.v[space].At(px, py);
    in.minify[s] = t.minify[space];
  }
  return in;
}

void ReferenceRasterizer::Draw(const Triangle& t, const RasterState& state, const StageSpaces& spaces,
                               const PixelView& target) noexcept {
  for (int py = t.minY; py <= t.maxY; ++py) {
    for (int px = t.minX; px <= t.maxX; ++px) {
      if (t.edges[0].At(px, py) < 0 || t.edges[1].At(px, py) < 0 || t.edges[2].At(px, py) < 0) continue;
      const Color4 color = ShadePixel(state, Inputs(t, spaces, px, py));
      if (!AlphaTestPasses(state.pixel, color[kAlpha])) continue;
      WriteTarget(target, px, py, BlendPixel(state.pixel, color, ReadTarget(target, px, py)));
    }
  }
}

}  // namespace Orvane::System::Raster
