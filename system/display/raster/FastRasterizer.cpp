#include "system/display/raster/FastRasterizer.h"

#include <algorithm>
#include <cstring>

namespace Orvane::System::Raster {
namespace {

constexpr int kChunk = 256;

__extension__ typedef __int128 Int128;

// A plane's value before truncation to 32 bits.
Int128 Exact(const Plane& p, int px, int py) noexcept {
  // Coefficients are bounded (TriangleSetup), so near the origin 64 bits hold it.
  if (px >= -(1 << 20) && px < (1 << 20) && py >= -(1 << 20) && py < (1 << 20))
    return p.a00 + p.dx * px + p.dy * py;
  return Int128(p.a00) + Int128(p.dx) * px + Int128(p.dy) * py;
}

std::int32_t Step(std::int64_t gradient) noexcept { return std::int32_t(std::uint32_t(std::uint64_t(gradient))); }

template <class T>
T FloorDiv(T a, T b) noexcept {  // b > 0
  T q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

// floor(n / d) for n stepping by a constant, without dividing per row.
class FloorStepper {
 public:
  FloorStepper() = default;
  FloorStepper(std::int64_t n, std::int64_t d, std::int64_t step) noexcept
      : d_(d), q_(FloorDiv(n, d)), r_(n - q_ * d), qs_(FloorDiv(step, d)), rs_(step - qs_ * d) {}
  std::int64_t Floor() const noexcept { return q_; }
  std::int64_t Ceil() const noexcept { return q_ + (r_ != 0); }
  void Next() noexcept {
    q_ += qs_;
    r_ += rs_;
    if (r_ >= d_) {
      r_ -= d_;
      ++q_;
    }
  }

 private:
  std::int64_t d_ = 1, q_ = 0, r_ = 0, qs_ = 0, rs_ = 0;
};

bool SameSampler(const StageSettings& a, const StageSettings& b) noexcept {
  return a.texture.bits == b.texture.bits && a.texture.width == b.texture.width &&
         a.texture.height == b.texture.height && a.texture.pitch == b.texture.pitch &&
         a.texture.format == b.texture.format && a.addressU == b.addressU && a.addressV == b.addressV &&
         a.borderColor == b.borderColor && a.magFilter == b.magFilter && a.minFilter == b.minFilter;
}

int ClampToInt(std::int64_t v) noexcept { return int(std::clamp<std::int64_t>(v, -(1 << 30), 1 << 30)); }

}  // namespace

void FastRasterizer::Prepare(const RasterState& state, const StageSpaces& spaces, PixelFormat targetFormat) noexcept {
  state_ = &state;
  spaces_ = spaces;
  vectorizable_ = false;
  targetHasAlpha_ = targetFormat == PixelFormat::A8R8G8B8;
  const PixelSettings& p = state.pixel;
  if (targetFormat == PixelFormat::R5G6B5 || p.alphaTestEnable) return;

  if (!p.alphaBlendEnable) {
    blend_ = SpanBlend::Replace;
  } else {
    DWORD sb = p.srcBlend, db = p.destBlend;
    if (sb == D3DBLEND_BOTHSRCALPHA) sb = D3DBLEND_SRCALPHA, db = D3DBLEND_INVSRCALPHA;
    if (sb == D3DBLEND_BOTHINVSRCALPHA) sb = D3DBLEND_INVSRCALPHA, db = D3DBLEND_SRCALPHA;
    if (sb == D3DBLEND_ONE && db == D3DBLEND_ZERO)
      blend_ = SpanBlend::Replace;
    else if (sb == D3DBLEND_SRCALPHA && db == D3DBLEND_INVSRCALPHA)
      blend_ = SpanBlend::SourceOver;
    else if (sb == D3DBLEND_INVSRCALPHA && db == D3DBLEND_SRCALPHA)
      blend_ = SpanBlend::InverseOver;
    else
      return;
  }

  // Follow the cascade symbolically: which of diffuse, texel, their product
  // (or texel plus inverse diffuse, for alpha) each result is.
  enum Symbol { D, InvD, T, DT, TplusInvD, Other };
  Symbol color = D, alpha = D;
  textureStage_ = -1;
  for (int s = 0; s < kStageCount; ++s) {
    const StageSettings& st = state.stages[s];
    if (st.colorOp == D3DTOP_DISABLE) break;
    if ((st.colorArg1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE && !st.HasTexture()) break;
    auto symbol = [&](DWORD arg, bool forAlpha) {
      DWORD modifiers = arg & ~D3DTA_SELECTMASK;
      if (forAlpha) modifiers &= ~D3DTA_ALPHAREPLICATE;
      Symbol base = Other;
      switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE: base = D; break;
        case D3DTA_CURRENT: base = forAlpha ? alpha : color; break;
        case D3DTA_TEXTURE:
          if (!st.HasTexture()) break;
          if (textureStage_ < 0) textureStage_ = s;
          if (SameSampler(st, state.stages[textureStage_]) && spaces.of[s] == spaces.of[textureStage_]) base = T;
          break;
        default: break;
      }
      if (modifiers == 0) return base;
      if (forAlpha && modifiers == D3DTA_COMPLEMENT && base == D) return InvD;
      return Other;
    };
    auto combine = [](DWORD op, Symbol a1, Symbol a2) {
      switch (op) {
        case D3DTOP_SELECTARG1: return a1;
        case D3DTOP_SELECTARG2: return a2;
        case D3DTOP_MODULATE: return (a1 == D && a2 == T) || (a1 == T && a2 == D) ? DT : Other;
        case D3DTOP_ADD: return (a1 == T && a2 == InvD) || (a1 == InvD && a2 == T) ? TplusInvD : Other;
        default: return Other;
      }
    };
    const Symbol newColor = combine(st.colorOp, symbol(st.colorArg1, false), symbol(st.colorArg2, false));
    Symbol newAlpha = alpha;
    if (st.colorOp == D3DTOP_DOTPRODUCT3)
      newAlpha = Other;
    else if (st.alphaOp != D3DTOP_DISABLE)
      newAlpha = combine(st.alphaOp, symbol(st.alphaArg1, true), symbol(st.alphaArg2, true));
    color = newColor;
    alpha = newAlpha;
  }
  auto term = [](Symbol s, bool forAlpha) {
    switch (s) {
      case D: return Term::Diffuse;
      case T: return Term::Texture;
      case DT: return Term::Modulate;
      case TplusInvD: return forAlpha ? Term::TextureAddInverseDiffuse : Term::Other;
      default: return Term::Other;
    }
  };
  color_ = term(color, false);
  alpha_ = term(alpha, true);
  if (color_ == Term::Other || alpha_ == Term::Other) return;
  textured_ = color_ != Term::Diffuse || alpha_ != Term::Diffuse;
  if (textured_) {
    const StageSettings& st = state.stages[textureStage_];
    if (st.texture.format == PixelFormat::R5G6B5 || st.magFilter != D3DTFG_POINT || st.minFilter != D3DTFN_POINT ||
        st.texture.pitch % 4 != 0 || reinterpret_cast<std::uintptr_t>(st.texture.bits) % 4 != 0)
      return;
    auto powerOfTwo = [](int n) { return (n & (n - 1)) == 0; };
    wrapsByMask_ = st.addressU == D3DTADDRESS_WRAP && st.addressV == D3DTADDRESS_WRAP &&
                   powerOfTwo(st.texture.width) && powerOfTwo(st.texture.height);
  }
  vectorizable_ = true;
}

FastRasterizer::Job FastRasterizer::Begin(const Triangle& t, const PixelView& target) const noexcept {
  Job job;
  job.triangle = &t;
  job.target = &target;
  if (!vectorizable_) return job;
  const bool specular = state_->pixel.specularEnable;
  for (int ch = 0; ch < 4; ++ch)
    if (!t.diffuse[ch].Constant() || (specular && !t.specular[ch].Constant())) return job;
  Color4 d, s;
  for (int ch = 0; ch < 4; ++ch) {
    d[ch] = FixedToChannel(t.diffuse[ch].At(0, 0));
    s[ch] = specular ? FixedToChannel(t.specular[ch].At(0, 0)) : 0;
  }
  SpanParams& p = job.params;
  for (int ch = 0; ch < 3; ++ch) {
    switch (color_) {
      case Term::Diffuse: p.m[ch] = 0, p.k[ch] = std::uint16_t(d[ch] + s[ch]); break;
      case Term::Texture: p.m[ch] = 255, p.k[ch] = std::uint16_t(s[ch]); break;
      default: p.m[ch] = std::uint16_t(d[ch]), p.k[ch] = std::uint16_t(s[ch]); break;
    }
  }
  switch (alpha_) {
    case Term::Diffuse: p.m[kAlpha] = 0, p.k[kAlpha] = std::uint16_t(d[kAlpha]); break;
    case Term::Texture: p.m[kAlpha] = 255, p.k[kAlpha] = 0; break;
    case Term::Modulate: p.m[kAlpha] = std::uint16_t(d[kAlpha]), p.k[kAlpha] = 0; break;
    default: p.m[kAlpha] = 255, p.k[kAlpha] = std::uint16_t(255 - d[kAlpha]); break;
  }
  p.texelOr = 0;
  if (textured_ && state_->stages[textureStage_].texture.format == PixelFormat::X8R8G8B8) p.texelOr = 0xFF000000u;
  const bool addend = p.k[0] | p.k[1] | p.k[2] | p.k[3];
  job.kernel = SelectSpanKernel(textured_, blend_, targetHasAlpha_, addend);
  job.gather = SelectGather();
  return job;
}

void FastRasterizer::Span(const Job& job, int y, int x0, int x1) const noexcept {
  if (x1 < x0) return;
  if (job.kernel)
    KernelSpan(job, y, x0, x1);
  else
    PipelineSpan(job, y, x0, x1);
}

void FastRasterizer::FetchTexels(std::uint32_t* out, const Triangle& t, int y, int x0, int n) const noexcept {
  // Addressing outside the texture, one texel at a time as the pipeline does.
  const StageSettings& st = state_->stages[textureStage_];
  const int space = spaces_.of[textureStage_];
  for (int i = 0; i < n; ++i)
    out[i] = Pack(SampleStage(st, t.u[space].At(x0 + i, y), t.v[space].At(x0 + i, y), false));
}

void FastRasterizer::KernelSpan(const Job& job, int y, int x0, int x1) const noexcept {
  const PixelView& target = *job.target;
  std::uint32_t* row = reinterpret_cast<std::uint32_t*>(target.bits + std::ptrdiff_t(y) * target.pitch);
  if (!textured_) {
    job.kernel(row + x0, 0, nullptr, 0, x1 - x0 + 1, 1, job.params);
    return;
  }
  const Triangle& t = *job.triangle;
  const StageSettings& st = state_->stages[textureStage_];
  const PixelView& tex = st.texture;
  const int space = spaces_.of[textureStage_];
  const Plane& pu = t.u[space];
  const Plane& pv = t.v[space];
  const Int128 width = Int128(tex.width) << 16, height = Int128(tex.height) << 16;
  std::uint32_t buffer[kChunk];
  for (int x = x0; x <= x1; x += kChunk) {
    const int n = std::min(kChunk, x1 - x + 1);
    TexelLine line{tex.bits, tex.pitch, pu.At(x, y), pv.At(x, y), Step(pu.dx), Step(pv.dx), -1, -1, job.params.texelOr};
    SpanParams params = job.params;
    params.texelOr = 0;
    if (wrapsByMask_) {
      line.uMask = tex.width - 1;
      line.vMask = tex.height - 1;
      job.gather(buffer, line, n);
      job.kernel(row + x, 0, buffer, 0, n, 1, params);
      continue;
    }
    const Int128 ua = Exact(pu, x, y), ub = Exact(pu, x + n - 1, y);
    const Int128 va = Exact(pv, x, y), vb = Exact(pv, x + n - 1, y);
    const bool inside = std::min(ua, ub) >= 0 && std::max(ua, ub) < width && std::min(va, vb) >= 0 &&
                        std::max(va, vb) < height;
    if (inside && line.dv == 0 && line.du == 0x10000) {
      const auto* texels =
          reinterpret_cast<const std::uint32_t*>(tex.bits + std::ptrdiff_t(line.v >> 16) * tex.pitch) + (line.u >> 16);
      job.kernel(row + x, 0, texels, 0, n, 1, job.params);
    } else {
      if (inside)
        job.gather(buffer, line, n);
      else
        FetchTexels(buffer, t, y, x, n);
      job.kernel(row + x, 0, buffer, 0, n, 1, params);
    }
  }
}

void FastRasterizer::PipelineSpan(const Job& job, int y, int x0, int x1) const noexcept {
  const RasterState& state = *state_;
  for (int x = x0; x <= x1; ++x) {
    const Color4 color = ShadePixel(state, ReferenceRasterizer::Inputs(*job.triangle, spaces_, x, y));
    if (!AlphaTestPasses(state.pixel, color[kAlpha])) continue;
    WriteTarget(*job.target, x, y, BlendPixel(state.pixel, color, ReadTarget(*job.target, x, y)));
  }
}

void FastRasterizer::DrawRectangle(const Triangle& t, int x0, int y0, int x1, int y1,
                                   const PixelView& target) noexcept {
  const Job job = Begin(t, target);
  if (job.kernel && textured_) {
    // The common sprite: whole rows of one texture row, in order. The planes
    // are linear, so the corners bound every texel coordinate.
    const StageSettings& st = state_->stages[textureStage_];
    const PixelView& tex = st.texture;
    const int space = spaces_.of[textureStage_];
    const Plane& pu = t.u[space];
    const Plane& pv = t.v[space];
    const Int128 width = Int128(tex.width) << 16, height = Int128(tex.height) << 16;
    // One texel row per target row, in order: u steps one texel a pixel
    // and not at all a row, v steps one texel a row.
    bool inside = Step(pu.dx) == 0x10000 && Step(pv.dx) == 0 && Step(pu.dy) == 0 && Step(pv.dy) == 0x10000;
    for (int y : {y0, y1 - 1})
      for (int x : {x0, x1 - 1}) {
        const Int128 u = Exact(pu, x, y), v = Exact(pv, x, y);
        inside = inside && u >= 0 && u < width && v >= 0 && v < height;
      }
    if (inside) {
      auto* first = reinterpret_cast<std::uint32_t*>(target.bits + std::ptrdiff_t(y0) * target.pitch) + x0;
      const auto* texels = reinterpret_cast<const std::uint32_t*>(
                               tex.bits + std::ptrdiff_t(pv.At(x0, y0) >> 16) * tex.pitch) +
                           (pu.At(x0, y0) >> 16);
      job.kernel(first, target.pitch, texels, tex.pitch, x1 - x0, y1 - y0, job.params);
      return;
    }
  }
  for (int y = y0; y < y1; ++y) Span(job, y, x0, x1 - 1);
}

void FastRasterizer::DrawTriangle(const Triangle& t, const PixelView& target) noexcept {
  const Job job = Begin(t, target);
  // Per edge a*px + b*py + c >= 0: a > 0 bounds px from below, a < 0 from
  // above, a == 0 admits or refuses whole rows.
  FloorStepper lower[3], upper[3];
  int lowers = 0, uppers = 0;
  std::int64_t rowTest[3];
  std::int64_t rowStep[3];
  int rowTests = 0;
  for (const Edge& e : t.edges) {
    const std::int64_t atRow = e.b * t.minY + e.c;
    if (e.a > 0)
      lower[lowers++] = FloorStepper(-atRow, e.a, -e.b);
    else if (e.a < 0)
      upper[uppers++] = FloorStepper(atRow, -e.a, e.b);
    else {
      rowTest[rowTests] = atRow;
      rowStep[rowTests++] = e.b;
    }
  }
  for (int y = t.minY; y <= t.maxY; ++y) {
    bool rowInside = true;
    for (int i = 0; i < rowTests; ++i) {
      if (rowTest[i] < 0) rowInside = false;
      rowTest[i] += rowStep[i];
    }
    int x0 = t.minX, x1 = t.maxX;
    for (int i = 0; i < lowers; ++i) {
      x0 = std::max(x0, ClampToInt(lower[i].Ceil()));
      lower[i].Next();
    }
    for (int i = 0; i < uppers; ++i) {
      x1 = std::min(x1, ClampToInt(upper[i].Floor()));
      upper[i].Next();
    }
    if (rowInside) Span(job, y, x0, x1);
  }
}

}  // namespace Orvane::System::Raster
