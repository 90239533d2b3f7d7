#pragma once
// The meaning of every per-pixel step, written one pixel at a time: texture
// addressing and filtering, the texture-stage cascade, specular addition,
// the alpha test, blending and the target formats. The reference rasterizer
// is built from these; the fast routines must give the same results.
#include <cstdint>

#include "system/display/raster/PixelMath.h"
#include "system/display/raster/RasterState.h"

namespace Orvane::System::Raster {

// Whether a draw can run with these settings: every argument known, every
// operation in `allowedOps`. Answers Done or the refusal.
DrawResult CheckState(const RasterState& state, StageOpSet allowedOps) noexcept;

// The stage operations the rasterizer implements.
StageOpSet ImplementedStageOps() noexcept;

// A texel of a texture surface; X8R8G8B8 and R5G6B5 read as opaque.
Color4 ReadTexel(const PixelView& texture, int x, int y) noexcept;

// Maps a texel index onto the texture by the address mode; false when it
// falls on the border (TextureAddress::Border outside the texture).
bool AddressTexel(int& t, int size, TextureAddress mode) noexcept;

// Samples the stage's texture at (u, v), texel units with 16 fractional
// bits; texel i covers [i, i + 1). Linear filtering weighs the four texels
// around (u - 1/2, v - 1/2) with 8-bit fractions.
Color4 SampleStage(const StageSettings& stage, std::int32_t u, std::int32_t v, bool minify) noexcept;

// The inputs of one pixel.
struct PixelInputs {
  Color4 diffuse;
  Color4 specular;
  // Texture coordinates for each stage, already in that stage's texels.
  std::int32_t u[kStageCount] = {};
  std::int32_t v[kStageCount] = {};
  bool minify[kStageCount] = {};
};

// The colour after the texture stages and the specular addition.
Color4 ShadePixel(const RasterState& state, const PixelInputs& in) noexcept;

bool AlphaTestPasses(const PixelSettings& pixel, int alpha) noexcept;

// Blends `src` over `dst` by the blend factors (or returns src unblended).
Color4 BlendPixel(const PixelSettings& pixel, const Color4& src, const Color4& dst) noexcept;

// Target pixels; the alpha of targets without one reads as 255, and
// X8R8G8B8 stores 0xFF in its unused byte.
Color4 ReadTarget(const PixelView& target, int x, int y) noexcept;
void WriteTarget(const PixelView& target, int x, int y, const Color4& c) noexcept;

// A clear colour as stored in the target's format.
std::uint32_t TargetValue(PixelFormat format, std::uint32_t color) noexcept;

}  // namespace Orvane::System::Raster
