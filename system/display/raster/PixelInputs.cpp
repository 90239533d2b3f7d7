/*
 * Evaluates a triangle's planes at one pixel: colours are rounded and clamped to channels, texture
 * coordinates stay in 16.16 fixed point.
 */
#include "system/display/raster/PixelInputs.h"

namespace Orvane::System::Raster {

PixelInputs InputsAt(const Triangle& t, const StageSpaces& spaces, int px, int py) noexcept {
  PixelInputs in;
  for (int ch = 0; ch < 4; ++ch) {
    in.diffuse[ch] = FixedToChannel(t.diffuse[ch].At(px, py));
    in.specular[ch] = FixedToChannel(t.specular[ch].At(px, py));
  }
  for (int s = 0; s < kStageCount; ++s) {
    const int space = spaces.of[s];
    // Such a stage keeps the defaults; stages naming the same space get equal coordinates.
    if (space < 0) continue;
    in.u[s] = t.u[space].At(px, py);
    in.v[s] = t.v[space].At(px, py);
    in.minify[s] = t.minify[space];
  }
  return in;
}

}  // namespace Orvane::System::Raster
