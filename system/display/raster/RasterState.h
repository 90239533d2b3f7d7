#pragma once
// The settings that decide what a draw puts on its target: the texture
// stages, blending, the alpha test, culling and shading. Plain data: the
// device fills it, the rasterizers read it.
#include <array>
#include <cstdint>

#include "system/display/raster/PixelView.h"

namespace Orvane::System::Raster {

inline constexpr int kStageCount = 8;

// What a texture stage does with its two arguments. Ordered as the
// operations are numbered, so that a StageOpSet holds one bit per operation.
enum class StageOp : std::uint8_t {
  Disable,
  SelectArg1,
  SelectArg2,
  Modulate,
  Modulate2x,
  Modulate4x,
  Add,
  AddSigned,
  AddSigned2x,
  Subtract,
  AddSmooth,
  BlendDiffuseAlpha,
  BlendTextureAlpha,
  BlendFactorAlpha,
  BlendTextureAlphaPremultiplied,
  BlendCurrentAlpha,
  Premodulate,
  ModulateAlphaAddColor,
  ModulateColorAddAlpha,
  ModulateInverseAlphaAddColor,
  ModulateInverseColorAddAlpha,
  BumpEnvMap,
  BumpEnvMapLuminance,
  DotProduct3,
};
inline constexpr int kStageOpCount = int(StageOp::DotProduct3) + 1;

// A set of stage operations, one bit each.
using StageOpSet = std::uint32_t;
constexpr StageOpSet OpBit(StageOp op) noexcept { return StageOpSet(1) << int(op); }

// Where a stage argument comes from; Unknown refuses the draw.
enum class ArgSource : std::uint8_t { Diffuse, Current, Texture, Factor, Specular, Unknown };

struct StageArg {
  ArgSource source = ArgSource::Texture;
  bool complement = false;      // 255 - every channel
  bool alphaReplicate = false;  // the alpha in every channel
  friend bool operator==(const StageArg&, const StageArg&) = default;
};

enum class TextureAddress : std::uint8_t { Wrap, Mirror, Clamp, Border };

// Only Point and Linear are drawn; the others refuse the draw.
enum class TextureFilter : std::uint8_t { Point, Linear, FlatCubic, GaussianCubic, Anisotropic };

struct StageSettings {
  StageOp colorOp = StageOp::Disable;
  StageArg colorArg1{ArgSource::Texture};
  StageArg colorArg2{ArgSource::Current};
  StageOp alphaOp = StageOp::Disable;
  StageArg alphaArg1{ArgSource::Texture};
  StageArg alphaArg2{ArgSource::Current};
  TextureAddress addressU = TextureAddress::Wrap;
  TextureAddress addressV = TextureAddress::Wrap;
  std::uint32_t borderColor = 0;  // A8R8G8B8
  TextureFilter magFilter = TextureFilter::Point;
  TextureFilter minFilter = TextureFilter::Point;
  // The texture bound to the stage; bits == nullptr when none is.
  PixelView texture{};

  bool HasTexture() const noexcept { return texture.bits != nullptr && texture.width > 0 && texture.height > 0; }
};

// The factors source and target are weighed by. BothSrcAlpha and
// BothInvSrcAlpha, as the source factor, set both; as the target factor
// they refuse the draw.
enum class BlendFactor : std::uint8_t {
  Zero,
  One,
  SrcColor,
  InvSrcColor,
  SrcAlpha,
  InvSrcAlpha,
  DestAlpha,
  InvDestAlpha,
  DestColor,
  InvDestColor,
  SrcAlphaSat,
  BothSrcAlpha,
  BothInvSrcAlpha,
};

enum class Compare : std::uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

// Which orientation is removed: area > 0 is clockwise on the screen.
enum class Cull : std::uint8_t { None, Clockwise, CounterClockwise };

// Flat: the colours of one vertex fill the triangle.
enum class Shading : std::uint8_t { Flat, Gouraud };

struct PixelSettings {
  Shading shading = Shading::Gouraud;
  Cull cull = Cull::CounterClockwise;
  bool alphaBlendEnable = false;
  BlendFactor srcBlend = BlendFactor::One;
  BlendFactor destBlend = BlendFactor::Zero;
  bool alphaTestEnable = false;
  Compare alphaFunc = Compare::Always;
  std::uint8_t alphaRef = 0;
  bool specularEnable = false;
  std::uint32_t textureFactor = 0xFFFFFFFF;  // A8R8G8B8
};

struct RasterState {
  PixelSettings pixel;
  std::array<StageSettings, kStageCount> stages = DefaultStages();

  static std::array<StageSettings, kStageCount> DefaultStages() noexcept {
    std::array<StageSettings, kStageCount> s{};
    // Stage 0 modulates its texture with the vertex colour; the others are off.
    s[0].colorOp = StageOp::Modulate;
    s[0].alphaOp = StageOp::SelectArg1;
    return s;
  }
};

// Whether a draw ran, or why the settings (or the call) refuse it.
enum class DrawResult : std::uint8_t {
  Done,
  NoVertices,  // a count of vertices without them
  ConflictingBlend,
  UnsupportedColorOp,
  UnsupportedColorArg,
  UnsupportedAlphaOp,
  UnsupportedAlphaArg,
  UnsupportedFilter,
};

// The part of the target that a draw may touch: left/top inclusive,
// right/bottom exclusive, already inside the target.
struct ClipRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool Empty() const noexcept { return right <= left || bottom <= top; }
};

}  // namespace Orvane::System::Raster
