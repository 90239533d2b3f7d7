/*
 * Turns the interpolated inputs of one pixel into a colour by running the texture stages in order,
 * and supplies the alpha test, blending and pixel access that follow. CheckState decides
 * beforehand whether a state can be drawn; the per-pixel functions report no errors and fall back
 * to default cases for values it would have rejected. ShadePixel carries a running colour from
 * stage to stage, sampling textures through SampleStage. BlendPixel then combines its result with
 * what ReadTarget returned, and WriteTarget stores it. Nothing is kept between calls except the
 * constant set of implemented operations.
 */
#include "system/display/raster/PixelPipeline.h"

#include <cstring>

namespace Orvane::System::Raster {
namespace {

bool Implemented(StageOp op) noexcept {
  return op != StageOp::Premodulate && op != StageOp::BumpEnvMap && op != StageOp::BumpEnvMapLuminance;
}

// Operations that combine colour with alpha and so have no alpha form.
bool ColorOnly(StageOp op) noexcept {
  // A range test, so it depends on these operations staying contiguous in the enum.
  return op >= StageOp::ModulateAlphaAddColor && op <= StageOp::ModulateInverseColorAddAlpha;
}

bool KnownArg(const StageArg& arg) noexcept { return arg.source != ArgSource::Unknown; }

bool Drawable(TextureFilter filter) noexcept {
  return filter == TextureFilter::Point || filter == TextureFilter::Linear;
}

// One channel of an operation; f is the blend weight of x1 and matters only to the Blend
// operations. The scaled modulates multiply the already rounded product: 100 and 100 under
// Modulate4x give 4 * 39 = 156, where rounding once at the end would give 157.
int ChannelOp(StageOp op, int x1, int x2, int f) noexcept {
  switch (op) {
    case StageOp::SelectArg1: return x1;
    case StageOp::SelectArg2: return x2;
    case StageOp::Modulate: return Mul255(x1, x2);
    case StageOp::Modulate2x: return std::min(255, 2 * Mul255(x1, x2));
    case StageOp::Modulate4x: return std::min(255, 4 * Mul255(x1, x2));
    case StageOp::Add: return std::min(255, x1 + x2);
    case StageOp::AddSigned: return Saturate(x1 + x2 - 128);
    case StageOp::AddSigned2x: return Saturate(2 * (x1 + x2 - 128));
    case StageOp::Subtract: return std::max(0, x1 - x2);
    case StageOp::AddSmooth: return std::min(255, x1 + x2 - Mul255(x1, x2));
    case StageOp::BlendDiffuseAlpha:
    case StageOp::BlendTextureAlpha:
    case StageOp::BlendFactorAlpha:
    // Both products are summed before the single rounding: x1 = 200, x2 = 100, f = 64 gives (12800
    // + 19100) / 255, rounded to 125. The weights add up to 255, so no clamp is needed.
    case StageOp::BlendCurrentAlpha: return Div255(x1 * f + x2 * (255 - f));
    case StageOp::BlendTextureAlphaPremultiplied: return std::min(255, x1 + Mul255(x2, 255 - f));
    default: return x1;
  }
}

// Both colours read as signed vectors ([0, 255] to [-1, 1]); the saturated
// sum of their products.
int Dot3(const Color4& a, const Color4& b) noexcept {
  int sum = 0;
  for (int ch = 0; ch < 3; ++ch) sum += (2 * a[ch] - 255) * (2 * b[ch] - 255);
  // Opposed vectors stop at 0 before the division. The sum of three channels can reach three times
  // 255 * 255, hence the upper clamp.
  return sum <= 0 ? 0 : std::min(255, Div255(sum));
}

// Fills only blue, green and red; alpha stays 0 until ShadePixel sets it. The operations handled
// here read the alpha of the first argument beside its colour, which ChannelOp cannot see.
Color4 ColorOp(StageOp op, const Color4& a1, const Color4& a2, int f) noexcept {
  Color4 r;
  for (int ch = 0; ch < 3; ++ch) {
    switch (op) {
      case StageOp::ModulateAlphaAddColor: r[ch] = std::min(255, a1[ch] + Mul255(a1[kAlpha], a2[ch])); break;
      case StageOp::ModulateColorAddAlpha: r[ch] = std::min(255, Mul255(a1[ch], a2[ch]) + a1[kAlpha]); break;
      case StageOp::ModulateInverseAlphaAddColor:
        r[ch] = std::min(255, a1[ch] + Mul255(255 - a1[kAlpha], a2[ch]));
        break;
      case StageOp::ModulateInverseColorAddAlpha:
        r[ch] = std::min(255, Mul255(255 - a1[ch], a2[ch]) + a1[kAlpha]);
        break;
      case StageOp::DotProduct3: r[ch] = Dot3(a1, a2); break;
      default: r[ch] = ChannelOp(op, a1[ch], a2[ch], f); break;
    }
  }
  return r;
}

int AlphaOp(StageOp op, const Color4& a1, const Color4& a2, int f) noexcept {
  // The dot product reads the colour channels even when it is asked for as an alpha operation.
  if (op == StageOp::DotProduct3) return Dot3(a1, a2);
  return ChannelOp(op, a1[kAlpha], a2[kAlpha], f);
}

// The weight, 0..255, of one channel in the blend. The paired BothSrcAlpha and BothInvSrcAlpha
// have no case here, because BlendPixel replaces them when they come as the source factor and
// CheckState refuses them as the destination factor.
int Factor(BlendFactor factor, int ch, const Color4& src, const Color4& dst) noexcept {
  switch (factor) {
    case BlendFactor::Zero: return 0;
    case BlendFactor::One: return 255;
    case BlendFactor::SrcColor: return src[ch];
    case BlendFactor::InvSrcColor: return 255 - src[ch];
    case BlendFactor::SrcAlpha: return src[kAlpha];
    case BlendFactor::InvSrcAlpha: return 255 - src[kAlpha];
    case BlendFactor::DestAlpha: return dst[kAlpha];
    case BlendFactor::InvDestAlpha: return 255 - dst[kAlpha];
    case BlendFactor::DestColor: return dst[ch];
    case BlendFactor::InvDestColor: return 255 - dst[ch];
    case BlendFactor::SrcAlphaSat: return ch == kAlpha ? 255 : std::min(src[kAlpha], 255 - dst[kAlpha]);
    default: return 0;
  }
}

template <class T>
T Load(const std::uint8_t* p) noexcept {
  T v;
  // Copying bytes avoids any alignment or aliasing demand on the pixel pointer.
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void Store(std::uint8_t* p, T v) noexcept {
  std::memcpy(p, &v, sizeof v);
}

Color4 FromPixel(PixelFormat format, const std::uint8_t* p) noexcept {
  switch (format) {
    case PixelFormat::A8R8G8B8: return Unpack(Load<std::uint32_t>(p));
    // Formats without alpha read as opaque, so DestAlpha weighs 255 and InvDestAlpha 0 on such
    // targets.
    case PixelFormat::X8R8G8B8: return Unpack(Load<std::uint32_t>(p) | 0xFF000000u);
    case PixelFormat::R5G6B5: return UnpackR5G6B5(Load<std::uint16_t>(p));
  }
  return {};
}

const std::uint8_t* PixelAt(const PixelView& view, int x, int y) noexcept {
  // Widened before multiplying so that large offsets do not overflow int.
  return view.bits + std::ptrdiff_t(y) * view.pitch + std::ptrdiff_t(x) * BytesPerPixel(view.format);
}

}  // namespace

StageOpSet ImplementedStageOps() noexcept {
  // Built on the first call and constant afterwards.
  static const StageOpSet kOps = [] {
    StageOpSet set = 0;
    for (int op = 0; op < kStageOpCount; ++op)
      if (Implemented(StageOp(op))) set |= OpBit(StageOp(op));
    return set;
  }();
  return kOps;
}

// Returns the first obstacle found. The stage loop must end at the same stages as the one in
// ShadePixel: settings behind the last active stage are never used and so must not cause a
// refusal.
DrawResult CheckState(const RasterState& state, StageOpSet allowedOps) noexcept {
  const PixelSettings& p = state.pixel;
  if (p.destBlend == BlendFactor::BothSrcAlpha || p.destBlend == BlendFactor::BothInvSrcAlpha)
    return DrawResult::ConflictingBlend;
  for (const StageSettings& s : state.stages) {
    if (s.colorOp == StageOp::Disable) break;
    if (!Implemented(s.colorOp) || !(allowedOps & OpBit(s.colorOp))) return DrawResult::UnsupportedColorOp;
    if (!KnownArg(s.colorArg1) || !KnownArg(s.colorArg2)) return DrawResult::UnsupportedColorArg;
    // Comes after the operation and argument checks, so a stage switched off by its missing
    // texture can still be refused for those, but not for its alpha settings or filters.
    if (s.colorArg1.source == ArgSource::Texture && !s.HasTexture()) break;
    if (s.alphaOp != StageOp::Disable) {
      if (!Implemented(s.alphaOp) || ColorOnly(s.alphaOp) || !(allowedOps & OpBit(s.alphaOp)))
        return DrawResult::UnsupportedAlphaOp;
      if (!KnownArg(s.alphaArg1) || !KnownArg(s.alphaArg2)) return DrawResult::UnsupportedAlphaArg;
    }
    if (!Drawable(s.magFilter) || !Drawable(s.minFilter)) return DrawResult::UnsupportedFilter;
  }
  return DrawResult::Done;
}

Color4 ReadTexel(const PixelView& texture, int x, int y) noexcept {
  return FromPixel(texture.format, PixelAt(texture, x, y));
}

// Maps a texel coordinate into [0, size) in place; false means the border colour applies and t is
// left alone. The size must be positive, as it is used as a divisor.
bool AddressTexel(int& t, int size, TextureAddress mode) noexcept {
  switch (mode) {
    case TextureAddress::Mirror: {
      const std::int64_t period = 2 * std::int64_t(size);
      std::int64_t m = ((std::int64_t(t) % period) + period) % period;
      // The second half of each period runs backwards: with size 4, t = 5 becomes 7 - 5 = 2, and t
      // = -1 becomes 7 and then 0.
      if (m >= size) m = period - 1 - m;
      t = int(m);
      return true;
    }
    case TextureAddress::Clamp: t = std::clamp(t, 0, size - 1); return true;
    case TextureAddress::Border: return t >= 0 && t < size;
    // The remainder of a negative t is negative, so size is added and reduced again: -1 with size
    // 4 gives 3.
    default: t = ((t % size) + size) % size; return true;
  }
}

// Takes u and v in texels with 16 fractional bits. Without a texture the result is opaque black.
Color4 SampleStage(const StageSettings& stage, std::int32_t u, std::int32_t v, bool minify) noexcept {
  if (!stage.HasTexture()) return Color4{{0, 0, 0, 255}};
  const PixelView& tex = stage.texture;
  auto fetch = [&](int tx, int ty) {
    if (!AddressTexel(tx, tex.width, stage.addressU) || !AddressTexel(ty, tex.height, stage.addressV))
      return Unpack(stage.borderColor);
    return ReadTexel(tex, tx, ty);
  };
  const bool linear = minify ? stage.minFilter == TextureFilter::Linear : stage.magFilter == TextureFilter::Linear;
  if (!linear) return fetch(u >> 16, v >> 16);
  // Texel centres lie at half coordinates, so half a texel is taken off to find the left and upper
  // neighbours. u = 1.75 becomes 1.25: x0 = 1 and fu = 64, a quarter of the way to texel 2.
  // Unsigned subtraction wraps where signed would overflow.
  const std::int32_t uu = std::int32_t(std::uint32_t(u) - 0x8000u);
  const std::int32_t vv = std::int32_t(std::uint32_t(v) - 0x8000u);
  const int x0 = uu >> 16, y0 = vv >> 16;
  const int fu = (uu >> 8) & 0xFF, fv = (vv >> 8) & 0xFF;
  // Each neighbour is addressed on its own, so at an edge the filter mixes in the wrapped,
  // mirrored, clamped or border texel.
  const Color4 c00 = fetch(x0, y0), c10 = fetch(x0 + 1, y0), c01 = fetch(x0, y0 + 1), c11 = fetch(x0 + 1, y0 + 1);
  Color4 r;
  for (int ch = 0; ch < 4; ++ch) {
    const int sum = c00[ch] * (256 - fu) * (256 - fv) + c10[ch] * fu * (256 - fv) + c01[ch] * (256 - fu) * fv +
                    c11[ch] * fu * fv;
    // The four weights add up to 65536, so half of that rounds the result and it cannot exceed
    // 255.
    r[ch] = (sum + 0x8000) >> 16;
  }
  return r;
}

// The first stage sees the diffuse colour as current, which is also the result when no stage is
// active.
Color4 ShadePixel(const RasterState& state, const PixelInputs& in) noexcept {
  const Color4 factor = Unpack(state.pixel.textureFactor);
  Color4 current = in.diffuse;
  for (int s = 0; s < kStageCount; ++s) {
    const StageSettings& st = state.stages[s];
    if (st.colorOp == StageOp::Disable) break;
    // A stage whose first colour argument is a missing texture is off.
    if (st.colorArg1.source == ArgSource::Texture && !st.HasTexture()) break;
    Color4 texel;
    bool sampled = false;
    // Sampled on first use and at most once per stage, however many arguments and blend factors
    // ask for it.
    auto texture = [&]() -> const Color4& {
      if (!sampled) {
        texel = SampleStage(st, in.u[s], in.v[s], in.minify[s]);
        sampled = true;
      }
      return texel;
    };
    auto arg = [&](const StageArg& a) {
      Color4 c;
      switch (a.source) {
        case ArgSource::Diffuse: c = in.diffuse; break;
        case ArgSource::Current: c = current; break;
        case ArgSource::Texture: c = texture(); break;
        case ArgSource::Factor: c = factor; break;
        default: c = in.specular; break;
      }
      // Complement comes before replication, so with both flags set the inverted alpha is what
      // spreads to the colour channels.
      if (a.complement)
        for (int ch = 0; ch < 4; ++ch) c[ch] = 255 - c[ch];
      if (a.alphaReplicate) c[kRed] = c[kGreen] = c[kBlue] = c[kAlpha];
      return c;
    };
    auto blendFactor = [&](StageOp op) {
      switch (op) {
        case StageOp::BlendDiffuseAlpha: return in.diffuse[kAlpha];
        case StageOp::BlendTextureAlpha:
        case StageOp::BlendTextureAlphaPremultiplied: return texture()[kAlpha];
        case StageOp::BlendFactorAlpha: return factor[kAlpha];
        case StageOp::BlendCurrentAlpha: return current[kAlpha];
        default: return 0;
      }
    };
    // Kept apart from current, because the alpha operation below must still read the colour of the
    // previous stage.
    Color4 result = ColorOp(st.colorOp, arg(st.colorArg1), arg(st.colorArg2), blendFactor(st.colorOp));
    // A dot product in colour also supplies alpha, and the stage's own alpha operation is ignored.
    if (st.colorOp == StageOp::DotProduct3)
      result[kAlpha] = result[kRed];
    else if (st.alphaOp == StageOp::Disable)
      result[kAlpha] = current[kAlpha];
    else
      result[kAlpha] = AlphaOp(st.alphaOp, arg(st.alphaArg1), arg(st.alphaArg2), blendFactor(st.alphaOp));
    current = result;
  }
  // Added after all stages, to colour only; alpha keeps its value for the test and the blend.
  if (state.pixel.specularEnable)
    for (int ch = 0; ch < 3; ++ch) current[ch] = std::min(255, current[ch] + in.specular[ch]);
  return current;
}

bool AlphaTestPasses(const PixelSettings& pixel, int alpha) noexcept {
  if (!pixel.alphaTestEnable) return true;
  const int ref = pixel.alphaRef;
  switch (pixel.alphaFunc) {
    case Compare::Never: return false;
    case Compare::Less: return alpha < ref;
    case Compare::Equal: return alpha == ref;
    case Compare::LessEqual: return alpha <= ref;
    case Compare::Greater: return alpha > ref;
    case Compare::NotEqual: return alpha != ref;
    case Compare::GreaterEqual: return alpha >= ref;
    default: return true;
  }
}

Color4 BlendPixel(const PixelSettings& pixel, const Color4& src, const Color4& dst) noexcept {
  if (!pixel.alphaBlendEnable) return src;
  BlendFactor sb = pixel.srcBlend, db = pixel.destBlend;
  // A paired source factor sets both weights and overrides the destination factor given in the
  // settings.
  if (sb == BlendFactor::BothSrcAlpha) {
    sb = BlendFactor::SrcAlpha;
    db = BlendFactor::InvSrcAlpha;
  } else if (sb == BlendFactor::BothInvSrcAlpha) {
    sb = BlendFactor::InvSrcAlpha;
    db = BlendFactor::SrcAlpha;
  }
  Color4 out;
  for (int ch = 0; ch < 4; ++ch)
    out[ch] = std::min(255, Div255(src[ch] * Factor(sb, ch, src, dst) + dst[ch] * Factor(db, ch, src, dst)));
  return out;
}

Color4 ReadTarget(const PixelView& target, int x, int y) noexcept {
  return FromPixel(target.format, PixelAt(target, x, y));
}

void WriteTarget(const PixelView& target, int x, int y, const Color4& c) noexcept {
  // PixelAt serves reading and writing alike and returns a const pointer, so the target's memory
  // must really be writable.
  std::uint8_t* p = const_cast<std::uint8_t*>(PixelAt(target, x, y));
  switch (target.format) {
    case PixelFormat::A8R8G8B8: Store(p, Pack(c)); break;
    case PixelFormat::X8R8G8B8: Store(p, Pack(c) | 0xFF000000u); break;
    case PixelFormat::R5G6B5: Store(p, PackR5G6B5(c)); break;
  }
}

// Gives the bits WriteTarget would store for this colour; for R5G6B5 they occupy the low 16 bits.
std::uint32_t TargetValue(PixelFormat format, std::uint32_t color) noexcept {
  switch (format) {
    case PixelFormat::A8R8G8B8: return color;
    case PixelFormat::X8R8G8B8: return color | 0xFF000000u;
    case PixelFormat::R5G6B5: return PackR5G6B5(Unpack(color));
  }
  return color;
}

}  // namespace Orvane::System::Raster
