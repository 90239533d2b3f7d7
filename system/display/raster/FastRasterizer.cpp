#include "system/display/raster/FastRasterizer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Orvane::System::Raster {
namespace {

constexpr int kChunk = 256;

// Quads at most this wide are drawn a block at a time, where the routines
// can: testing the edges over the box costs less than walking the rows.
constexpr int kWidestBlockedQuad = 64;

__extension__ typedef __int128 Int128;

// Coefficients are bounded (TriangleSetup), so within this distance of the
// origin a plane's value fits 64 bits.
constexpr int kNearOrigin = 1 << 20;

// A plane's value before truncation to 32 bits, for |px|, |py| < kNearOrigin.
std::int64_t Exact64(const Plane& p, int px, int py) noexcept { return p.a00 + p.dx * px + p.dy * py; }

// A plane's value before truncation to 32 bits.
Int128 Exact(const Plane& p, int px, int py) noexcept {
  if (px > -kNearOrigin && px < kNearOrigin && py > -kNearOrigin && py < kNearOrigin) return Exact64(p, px, py);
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
  // Without a branch: the carry follows the slope's fraction, which no
  // predictor learns.
  void Next() noexcept {
    r_ += rs_;
    const bool carry = r_ >= d_;
    q_ += qs_ + carry;
    r_ -= carry ? d_ : 0;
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

// The spans of a triangle's rows, top to bottom, by exact incremental edge
// walking. Per edge a*px + b*py + c >= 0: a > 0 bounds px from below, a < 0
// from above, a == 0 admits or refuses whole rows. The edges are sorted by
// kind once, so that each row only steps them; the carries stay without
// branches, which rows of spans cannot predict.
class RowWalker {
 public:
  explicit RowWalker(const Triangle& t) noexcept : minX_(t.minX), maxX_(t.maxX) {
    for (const Edge& e : t.edges) {
      const std::int64_t atRow = e.b * t.minY + e.c;
      if (e.a > 0)
        lower_[lowerCount_++] = FloorStepper(-atRow, e.a, -e.b);
      else if (e.a < 0)
        upper_[upperCount_++] = FloorStepper(atRow, -e.a, e.b);
      else  // The edge's value itself: the row is in while it is >= 0.
        rows_[rowsCount_++] = FloorStepper(atRow, 1, e.b);
    }
  }

  // The pixels [x0, x1] of the next row (x1 < x0: none). Inlined into the
  // row loops, which call it once a row.
  __attribute__((always_inline)) std::pair<int, int> Next() noexcept {
    std::int64_t x0 = minX_, x1 = maxX_;
    for (int i = 0; i < lowerCount_; ++i) {
      x0 = std::max(x0, lower_[i].Ceil());
      lower_[i].Next();
    }
    for (int i = 0; i < upperCount_; ++i) {
      x1 = std::min(x1, upper_[i].Floor());
      upper_[i].Next();
    }
    bool refused = false;
    for (int i = 0; i < rowsCount_; ++i) {
      refused |= rows_[i].Floor() < 0;
      rows_[i].Next();
    }
    // Both lie inside [minX, maxX] unless the row is empty.
    return refused || x0 > x1 ? std::pair{0, -1} : std::pair{int(x0), int(x1)};
  }

 private:
  int minX_, maxX_;
  int lowerCount_ = 0, upperCount_ = 0, rowsCount_ = 0;
  FloorStepper lower_[3], upper_[3], rows_[3];
};

// The rows of a quad's outline, top to bottom: the run inside its four
// sides, and where the diagonal splits it (the first pixel of the triangle
// on the right). Each edge a*px + b*py + c >= 0 is stepped as
// q = floor((b*py + c) / max(|a|, 1)): a > 0 admits px >= -q, a < 0 admits
// px <= q, a == 0 admits the row while q >= 0. One form for every edge, so
// that the four sides step in a fixed, unrolled order, held in registers.
class QuadRows {
 public:
  explicit QuadRows(const QuadOutline& q) noexcept : minX_(q.minX), maxX_(q.maxX) {
    for (int i = 0; i < 4; ++i) {
      sides_[i] = Stepper(q.sides[i], q.minY);
      kind_[i] = q.sides[i].a > 0 ? -1 : q.sides[i].a < 0 ? 1 : 0;
    }
    diagonal_ = Stepper(q.diagonal, q.minY);
    diagonalKind_ = q.diagonal.a > 0 ? -1 : q.diagonal.a < 0 ? 1 : 0;
  }
  // The first triangle's part of a row is left of the split unless its
  // diagonal edge bounds px from below.
  bool FirstOnLeft() const noexcept { return diagonalKind_ >= 0; }

  // The next row's run [x0, x1] (x1 < x0: none) and its split, clamped into
  // [x0, x1 + 1].
  struct Row {
    int x0, x1, split;
  };
  __attribute__((always_inline)) Row Next() noexcept {
    std::int64_t x0 = minX_, x1 = maxX_;
    bool refused = false;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      const std::int64_t q = sides_[i].Floor();
      x0 = kind_[i] < 0 ? std::max(x0, -q) : x0;
      x1 = kind_[i] > 0 ? std::min(x1, q) : x1;
      refused |= kind_[i] == 0 && q < 0;
      sides_[i].Next();
    }
    const std::int64_t q = diagonal_.Floor();
    diagonal_.Next();
    if (refused || x0 > x1) return Row{0, -1, 0};
    const std::int64_t split = diagonalKind_ < 0 ? -q : diagonalKind_ > 0 ? q + 1 : q >= 0 ? x1 + 1 : x0;
    return Row{int(x0), int(x1), int(std::clamp(split, x0, x1 + 1))};
  }

 private:
  static FloorStepper Stepper(const Edge& e, int minY) noexcept {
    return FloorStepper(e.b * minY + e.c, std::max<std::int64_t>(e.a < 0 ? -e.a : e.a, 1), e.b);
  }

  int minX_, maxX_;
  FloorStepper sides_[4], diagonal_;
  int kind_[4];
  int diagonalKind_;
};

// A texel coordinate's plane along the rows of a walk, in the 32-bit
// wrapping arithmetic of Plane::At: its value at the start of each row,
// stepped a row at a time.
class PlaneRows {
 public:
  PlaneRows(const Plane& p, int y) noexcept
      : atRow_(std::uint32_t(p.At(0, y))), dx_(std::uint32_t(p.dx)), dy_(std::uint32_t(p.dy)) {}
  std::int32_t At(int x) const noexcept { return std::int32_t(atRow_ + dx_ * std::uint32_t(x)); }
  void Next() noexcept { atRow_ += dy_; }

 private:
  std::uint32_t atRow_, dx_, dy_;
};

// Whether runs of a row address inside the texture, row by row, from the
// exact values of a triangle's texel planes (as Inside, for rows near the
// origin, where they fit 64 bits).
class TexelBounds {
 public:
  TexelBounds(const Plane& u, const Plane& v, int y, const PixelView& texture) noexcept
      : u_(u.a00 + u.dy * y), v_(v.a00 + v.dy * y), du_(u.dx), dv_(v.dx), uRow_(u.dy), vRow_(v.dy),
        width_(std::int64_t(texture.width) << 16), height_(std::int64_t(texture.height) << 16) {}
  // The planes are linear, so the ends of the run bound every coordinate.
  bool Inside(int x0, int x1) const noexcept {
    const std::int64_t ua = u_ + du_ * x0, ub = u_ + du_ * x1, va = v_ + dv_ * x0, vb = v_ + dv_ * x1;
    return std::min(ua, ub) >= 0 && std::max(ua, ub) < width_ && std::min(va, vb) >= 0 && std::max(va, vb) < height_;
  }
  void Next() noexcept { u_ += uRow_, v_ += vRow_; }

 private:
  std::int64_t u_, v_, du_, dv_, uRow_, vRow_, width_, height_;
};

}  // namespace

// Rows for one gathering routine, handed over a batch at a time.
class FastRasterizer::GatherRows {
 public:
  GatherRows(GatherKernel kernel, const TexelSource& source, const TexelSteps& steps, const SpanParams& params,
             const PixelView& target) noexcept
      : kernel_(kernel), source_(source), steps_(steps), params_(params), pixelBytes_(BytesPerPixel(target.format)) {}
  // The routine runs once a batch is queued, so the target rows asked for
  // here arrive while the rest are walked: a sprite's rows are far apart in
  // the target and miss the caches, which the routine would wait for.
  void Add(const GatherRow& row) noexcept {
    __builtin_prefetch(row.dst, 1);
    __builtin_prefetch(row.dst + std::ptrdiff_t(row.n - 1) * pixelBytes_, 1);
    rows_[count_++] = row;
    if (count_ == kBatch) Flush();
  }
  void Flush() noexcept {
    if (count_ > 0) kernel_(source_, steps_, rows_, count_, params_);
    count_ = 0;
  }

 private:
  static constexpr int kBatch = 64;
  GatherKernel kernel_;
  const TexelSource& source_;
  TexelSteps steps_;
  const SpanParams& params_;
  int pixelBytes_;
  GatherRow rows_[kBatch];
  int count_ = 0;
};

void FastRasterizer::Prepare(const RasterState& state, const StageSpaces& spaces, PixelFormat targetFormat) noexcept {
  state_ = &state;
  spaces_ = spaces;
  vectorizable_ = false;
  target_ = targetFormat == PixelFormat::A8R8G8B8 ? SpanTarget::Argb32
            : targetFormat == PixelFormat::R5G6B5 ? SpanTarget::Rgb565
                                                  : SpanTarget::Xrgb32;
  const PixelSettings& p = state.pixel;
  if (p.alphaTestEnable) return;

  if (!p.alphaBlendEnable) {
    blend_ = SpanBlend::Replace;
  } else {
    BlendFactor sb = p.srcBlend, db = p.destBlend;
    if (sb == BlendFactor::BothSrcAlpha) sb = BlendFactor::SrcAlpha, db = BlendFactor::InvSrcAlpha;
    if (sb == BlendFactor::BothInvSrcAlpha) sb = BlendFactor::InvSrcAlpha, db = BlendFactor::SrcAlpha;
    if (sb == BlendFactor::One && db == BlendFactor::Zero)
      blend_ = SpanBlend::Replace;
    else if (sb == BlendFactor::SrcAlpha && db == BlendFactor::InvSrcAlpha)
      blend_ = SpanBlend::SourceOver;
    else if (sb == BlendFactor::InvSrcAlpha && db == BlendFactor::SrcAlpha)
      blend_ = SpanBlend::InverseOver;
    else
      return;
  }

  // Follow the cascade symbolically: which of diffuse, texel, their product
  // (or texel plus inverse diffuse, for alpha) each result is; for the
  // monotone stages, the texel mixed with the diffuse alpha by the factor's
  // alpha (Mix), and that dotted with the factor (Grey).
  enum Symbol { D, InvD, DA, F, T, DT, TplusInvD, Mix, Grey, Other };
  Symbol color = D, alpha = D;
  textureStage_ = -1;
  for (int s = 0; s < kStageCount; ++s) {
    const StageSettings& st = state.stages[s];
    if (st.colorOp == StageOp::Disable) break;
    if (st.colorArg1.source == ArgSource::Texture && !st.HasTexture()) break;
    auto symbol = [&](const StageArg& arg, bool forAlpha) {
      // Replicating alpha into alpha changes nothing.
      const bool replicate = arg.alphaReplicate && !forAlpha;
      Symbol base = Other;
      switch (arg.source) {
        case ArgSource::Diffuse: base = D; break;
        case ArgSource::Factor: base = F; break;
        case ArgSource::Current: base = forAlpha ? alpha : color; break;
        case ArgSource::Texture:
          if (!st.HasTexture()) break;
          if (textureStage_ < 0) textureStage_ = s;
          if (SameSampler(st, state.stages[textureStage_]) && spaces.of[s] == spaces.of[textureStage_]) base = T;
          break;
        default: break;
      }
      if (!arg.complement && !replicate) return base;
      if (forAlpha && arg.complement && base == D) return InvD;
      if (!forAlpha && replicate && !arg.complement && base == D) return DA;
      return Other;
    };
    auto combine = [](StageOp op, Symbol a1, Symbol a2) {
      switch (op) {
        case StageOp::SelectArg1: return a1;
        case StageOp::SelectArg2: return a2;
        case StageOp::Modulate: return (a1 == D && a2 == T) || (a1 == T && a2 == D) ? DT : Other;
        case StageOp::Add: return (a1 == T && a2 == InvD) || (a1 == InvD && a2 == T) ? TplusInvD : Other;
        case StageOp::BlendFactorAlpha: return a1 == T && a2 == DA ? Mix : Other;
        case StageOp::DotProduct3: return (a1 == Mix && a2 == F) || (a1 == F && a2 == Mix) ? Grey : Other;
        default: return Other;
      }
    };
    const Symbol newColor = combine(st.colorOp, symbol(st.colorArg1, false), symbol(st.colorArg2, false));
    Symbol newAlpha = alpha;
    if (st.colorOp == StageOp::DotProduct3)
      newAlpha = Other;
    else if (st.alphaOp != StageOp::Disable)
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
      case Grey: return forAlpha ? Term::Other : Term::Grey;
      default: return Term::Other;
    }
  };
  color_ = term(color, false);
  alpha_ = term(alpha, true);
  if (color_ == Term::Other || alpha_ == Term::Other) return;
  textured_ = color_ != Term::Diffuse || alpha_ != Term::Diffuse;
  if (textured_) {
    const StageSettings& st = state.stages[textureStage_];
    if (st.texture.format == PixelFormat::R5G6B5 || st.magFilter != TextureFilter::Point ||
        st.minFilter != TextureFilter::Point || st.texture.pitch % 4 != 0 ||
        reinterpret_cast<std::uintptr_t>(st.texture.bits) % 4 != 0)
      return;
    auto powerOfTwo = [](int n) { return (n & (n - 1)) == 0; };
    wrapsByMask_ = st.addressU == TextureAddress::Wrap && st.addressV == TextureAddress::Wrap &&
                   powerOfTwo(st.texture.width) && powerOfTwo(st.texture.height);
    source_ = TexelSource{st.texture.bits, st.texture.pitch, wrapsByMask_ ? st.texture.width - 1 : -1,
                          wrapsByMask_ ? st.texture.height - 1 : -1};
  }
  const SimdLevel level = ActiveSimd();
  for (bool addend : {false, true}) {
    const SpanKind kind{textured_, blend_, target_, addend, color_ == Term::Grey};
    kernels_[addend] = SelectSpanKernel(kind, level);
    gathers_[addend] = SelectGatherKernel(kind, level);
    quads_[addend] = SelectQuadKernel(kind, level);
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
      case Term::Texture:
      case Term::Grey: p.m[ch] = 255, p.k[ch] = std::uint16_t(s[ch]); break;
      default: p.m[ch] = std::uint16_t(d[ch]), p.k[ch] = std::uint16_t(s[ch]); break;
    }
  }
  switch (alpha_) {
    case Term::Diffuse: p.m[kAlpha] = 0, p.k[kAlpha] = std::uint16_t(d[kAlpha]); break;
    case Term::Texture: p.m[kAlpha] = 255, p.k[kAlpha] = 0; break;
    case Term::Modulate: p.m[kAlpha] = std::uint16_t(d[kAlpha]), p.k[kAlpha] = 0; break;
    default: p.m[kAlpha] = 255, p.k[kAlpha] = std::uint16_t(255 - d[kAlpha]); break;
  }
  if (color_ == Term::Grey) {
    const Color4 factor = Unpack(state_->pixel.textureFactor);
    p.mix[0] = std::uint16_t(factor[kAlpha]);
    p.mix[1] = std::uint16_t(d[kAlpha] * (255 - factor[kAlpha]));
    for (int ch = 0; ch < 3; ++ch) p.weight[ch] = std::int16_t(2 * factor[ch] - 255);
    p.weight[kAlpha] = 0;
  }
  p.texelOr = 0;
  if (textured_ && state_->stages[textureStage_].texture.format == PixelFormat::X8R8G8B8) p.texelOr = 0xFF000000u;
  const bool addend = p.k[0] | p.k[1] | p.k[2] | p.k[3];
  job.kernel = kernels_[addend];
  job.gather = gathers_[addend];
  job.quad = quads_[addend];
  return job;
}

void FastRasterizer::Span(const Job& job, int y, int x0, int x1) const noexcept {
  if (x1 < x0) return;
  if (job.kernel)
    KernelSpan(job, y, x0, x1);
  else
    PipelineSpan(job, y, x0, x1);
}

inline std::uint8_t* FastRasterizer::At(const PixelView& target, int x, int y) noexcept {
  return target.bits + std::ptrdiff_t(y) * target.pitch + std::ptrdiff_t(x) * BytesPerPixel(target.format);
}

TexelSteps FastRasterizer::Steps(const Triangle& left, const Triangle& right) const noexcept {
  const int space = spaces_.of[textureStage_];
  return TexelSteps{{Step(left.u[space].dx), Step(right.u[space].dx)}, {Step(left.v[space].dx), Step(right.v[space].dx)}};
}

bool FastRasterizer::Queue(GatherRows& rows, const PixelView& target, const Triangle& left, const Triangle& right,
                           int y, int x0, int split, int x1) const noexcept {
  if (!wrapsByMask_ && !(Inside(left, y, x0, std::min(split, x1 + 1) - 1) && (split > x1 || Inside(right, y, split, x1))))
    return false;
  const int space = spaces_.of[textureStage_];
  rows.Add(GatherRow{At(target, x0, y),
                     {left.u[space].At(x0, y), right.u[space].At(x0, y)},
                     {left.v[space].At(x0, y), right.v[space].At(x0, y)},
                     split - x0,
                     x1 - x0 + 1});
  return true;
}

bool FastRasterizer::Inside(const Triangle& t, int y, int x0, int x1) const noexcept {
  // The planes are linear, so the ends of the span bound every coordinate.
  const PixelView& tex = state_->stages[textureStage_].texture;
  const int space = spaces_.of[textureStage_];
  const Plane& pu = t.u[space];
  const Plane& pv = t.v[space];
  auto near = [](int c) { return c > -kNearOrigin && c < kNearOrigin; };
  if (near(x0) && near(x1) && near(y)) {
    const std::int64_t width = std::int64_t(tex.width) << 16, height = std::int64_t(tex.height) << 16;
    const std::int64_t ua = Exact64(pu, x0, y), ub = Exact64(pu, x1, y);
    const std::int64_t va = Exact64(pv, x0, y), vb = Exact64(pv, x1, y);
    return std::min(ua, ub) >= 0 && std::max(ua, ub) < width && std::min(va, vb) >= 0 && std::max(va, vb) < height;
  }
  const Int128 width = Int128(tex.width) << 16, height = Int128(tex.height) << 16;
  const Int128 ua = Exact(pu, x0, y), ub = Exact(pu, x1, y);
  const Int128 va = Exact(pv, x0, y), vb = Exact(pv, x1, y);
  return std::min(ua, ub) >= 0 && std::max(ua, ub) < width && std::min(va, vb) >= 0 && std::max(va, vb) < height;
}

void FastRasterizer::FetchTexels(std::uint32_t* out, const Triangle& t, int y, int x0, int n) const noexcept {
  // Addressing outside the texture, one texel at a time as the pipeline does.
  const StageSettings& st = state_->stages[textureStage_];
  const int space = spaces_.of[textureStage_];
  for (int i = 0; i < n; ++i)
    out[i] = Pack(SampleStage(st, t.u[space].At(x0 + i, y), t.v[space].At(x0 + i, y), false));
}

void FastRasterizer::KernelSpan(const Job& job, int y, int x0, int x1) const noexcept {
  const int n = x1 - x0 + 1;
  if (!textured_) {
    job.kernel(At(*job.target, x0, y), 0, nullptr, 0, n, 1, job.params);
    return;
  }
  const Triangle& t = *job.triangle;
  const PixelView& tex = state_->stages[textureStage_].texture;
  const int space = spaces_.of[textureStage_];
  const std::int32_t u = t.u[space].At(x0, y), v = t.v[space].At(x0, y);
  if (!wrapsByMask_ && Step(t.u[space].dx) == 0x10000 && Step(t.v[space].dx) == 0 && Inside(t, y, x0, x1)) {
    const auto* texels = reinterpret_cast<const std::uint32_t*>(tex.bits + std::ptrdiff_t(v >> 16) * tex.pitch) + (u >> 16);
    job.kernel(At(*job.target, x0, y), 0, texels, 0, n, 1, job.params);
    return;
  }
  GatherRows rows(job.gather, source_, Steps(t, t), job.params, *job.target);
  if (Queue(rows, *job.target, t, t, y, x0, x1 + 1, x1)) {
    rows.Flush();
    return;
  }
  // Sampled texels come with their alpha already: that of the texture's
  // format, or the border colour's own, which an opaque format must not cover.
  SpanParams sampled = job.params;
  sampled.texelOr = 0;
  std::uint32_t buffer[kChunk];
  for (int x = x0; x <= x1; x += kChunk) {
    const int count = std::min(kChunk, x1 - x + 1);
    FetchTexels(buffer, t, y, x, count);
    job.kernel(At(*job.target, x, y), 0, buffer, 0, count, 1, sampled);
  }
}

void FastRasterizer::PipelineSpan(const Job& job, int y, int x0, int x1) const noexcept {
  const RasterState& state = *state_;
  for (int x = x0; x <= x1; ++x) {
    const Color4 color = ShadePixel(state, InputsAt(*job.triangle, spaces_, x, y));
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
    const PixelView& tex = state_->stages[textureStage_].texture;
    const int space = spaces_.of[textureStage_];
    const Plane& pu = t.u[space];
    const Plane& pv = t.v[space];
    const std::int64_t width = std::int64_t(tex.width) << 16, height = std::int64_t(tex.height) << 16;
    // One texel row per target row, in order: u steps one texel a pixel
    // and not at all a row, v steps one texel a row.
    const bool oneToOne = Step(pu.dx) == 0x10000 && Step(pv.dx) == 0 && Step(pu.dy) == 0 && Step(pv.dy) == 0x10000;
    // The corners lie in the clip rectangle, near enough the origin for 64 bits.
    auto inside = [&](int x, int y) {
      const std::int64_t u = Exact64(pu, x, y), v = Exact64(pv, x, y);
      return u >= 0 && u < width && v >= 0 && v < height;
    };
    if (oneToOne && x1 <= kNearOrigin && y1 <= kNearOrigin && inside(x0, y0) && inside(x1 - 1, y0) &&
        inside(x0, y1 - 1) && inside(x1 - 1, y1 - 1)) {
      const auto* texels = reinterpret_cast<const std::uint32_t*>(
                               tex.bits + std::ptrdiff_t(pv.At(x0, y0) >> 16) * tex.pitch) +
                           (pu.At(x0, y0) >> 16);
      job.kernel(At(target, x0, y0), target.pitch, texels, tex.pitch, x1 - x0, y1 - y0, job.params);
      return;
    }
  }
  for (int y = y0; y < y1; ++y) Span(job, y, x0, x1 - 1);
}

void FastRasterizer::DrawTriangle(const Triangle& t, const PixelView& target) noexcept {
  const Job job = Begin(t, target);
  RowWalker walker(t);
  GatherRows rows(job.gather, source_, job.gather ? Steps(t, t) : TexelSteps{}, job.params, target);
  for (int y = t.minY; y <= t.maxY; ++y) {
    const auto [x0, x1] = walker.Next();
    if (x0 > x1 || (job.gather && Queue(rows, *job.target, t, t, y, x0, x1 + 1, x1))) continue;
    Span(job, y, x0, x1);
  }
  rows.Flush();
}

void FastRasterizer::DrawPair(const Triangle& first, const Triangle& second, const PixelView& target) noexcept {
  const Job a = Begin(first, target), b = Begin(second, target);
  // One routine for both (the halves of a one-coloured quad): where their
  // spans meet in a row, they are drawn as one.
  const bool joinable = a.kernel && a.kernel == b.kernel && std::memcmp(&a.params, &b.params, sizeof a.params) == 0;
  const bool gathered = joinable && a.gather;
  // Rows with the first triangle on the left, and with the second.
  GatherRows firstLeft(a.gather, source_, gathered ? Steps(first, second) : TexelSteps{}, a.params, target);
  GatherRows secondLeft(a.gather, source_, gathered ? Steps(second, first) : TexelSteps{}, a.params, target);
  RowWalker walkerA(first), walkerB(second);
  const int top = std::min(first.minY, second.minY), bottom = std::max(first.maxY, second.maxY);
  for (int y = top; y <= bottom; ++y) {
    const auto [a0, a1] = y >= first.minY && y <= first.maxY ? walkerA.Next() : std::pair{0, -1};
    const auto [b0, b1] = y >= second.minY && y <= second.maxY ? walkerB.Next() : std::pair{0, -1};
    const bool hasA = a0 <= a1, hasB = b0 <= b1;
    if (joinable && !a.gather && hasA && hasB && (a1 + 1 == b0 || b1 + 1 == a0)) {
      // One colour: the two spans are one.
      const int x0 = std::min(a0, b0), x1 = std::max(a1, b1);
      a.kernel(At(target, x0, y), 0, nullptr, 0, x1 - x0 + 1, 1, a.params);
      continue;
    }
    if (gathered) {
      if (hasA && hasB) {
        if (a1 + 1 == b0 && Queue(firstLeft, target, first, second, y, a0, b0, b1)) continue;
        if (b1 + 1 == a0 && Queue(secondLeft, target, second, first, y, b0, a0, a1)) continue;
      } else if (hasA && Queue(firstLeft, target, first, first, y, a0, a1 + 1, a1)) {
        continue;
      } else if (hasB && Queue(secondLeft, target, second, second, y, b0, b1 + 1, b1)) {
        continue;
      }
    }
    Span(a, y, a0, a1);
    Span(b, y, b0, b1);
  }
  firstLeft.Flush();
  secondLeft.Flush();
}

void FastRasterizer::DrawQuad(const Triangle& first, const Triangle& second, const QuadOutline& outline,
                              const PixelView& target) noexcept {
  const Job a = Begin(first, target);
  // The halves of a sprite share their colours, and so their routine.
  const bool sameColours = std::equal(first.diffuse, first.diffuse + 4, second.diffuse) &&
                           std::equal(first.specular, first.specular + 4, second.specular);
  Job b = sameColours ? a : Begin(second, target);
  b.triangle = &second;
  const bool joinable = a.kernel && a.kernel == b.kernel && std::memcmp(&a.params, &b.params, sizeof a.params) == 0;
  if (!joinable) {
    DrawPair(first, second, target);
    return;
  }
  if (!a.gather) {
    QuadRows walker(outline);
    // One colour: the whole row at once.
    for (int y = outline.minY; y <= outline.maxY; ++y) {
      const QuadRows::Row row = walker.Next();
      if (row.x0 <= row.x1) a.kernel(At(target, row.x0, y), 0, nullptr, 0, row.x1 - row.x0 + 1, 1, a.params);
    }
    return;
  }
  // Blocks read any texel coordinate: only a texture that wraps by mask
  // keeps each inside it.
  if (a.quad && wrapsByMask_ && DrawByBlocks(a, first, second, outline, target)) return;
  QuadRows walker(outline);
  const Job& left = walker.FirstOnLeft() ? a : b;
  const Job& right = walker.FirstOnLeft() ? b : a;
  const Triangle& l = *left.triangle;
  const Triangle& r = *right.triangle;
  const int space = spaces_.of[textureStage_];
  PlaneRows lu(l.u[space], outline.minY), lv(l.v[space], outline.minY);
  PlaneRows ru(r.u[space], outline.minY), rv(r.v[space], outline.minY);
  GatherRows rows(a.gather, source_, Steps(l, r), a.params, target);
  // Without wrapping by mask, each part of a row must address inside the
  // texture; near the origin its planes' exact values step in 64 bits.
  const PixelView& tex = state_->stages[textureStage_].texture;
  const bool near = outline.minX > -kNearOrigin && outline.maxX < kNearOrigin && outline.minY > -kNearOrigin &&
                    outline.maxY < kNearOrigin;
  TexelBounds bounds[2] = {TexelBounds(l.u[space], l.v[space], outline.minY, tex),
                           TexelBounds(r.u[space], r.v[space], outline.minY, tex)};
  for (int y = outline.minY; y <= outline.maxY; ++y) {
    const auto [x0, x1, split] = walker.Next();
    if (x0 <= x1) {
      const bool inside =
          wrapsByMask_ ||
          (near ? (split == x0 || bounds[0].Inside(x0, split - 1)) && (split > x1 || bounds[1].Inside(split, x1))
                : (split == x0 || Inside(l, y, x0, split - 1)) && (split > x1 || Inside(r, y, split, x1)));
      if (inside) {
        rows.Add(GatherRow{At(target, x0, y), {lu.At(x0), ru.At(x0)}, {lv.At(x0), rv.At(x0)}, split - x0,
                           x1 - x0 + 1});
      } else {
        Span(left, y, x0, split - 1);
        Span(right, y, split, x1);
      }
    }
    lu.Next(), lv.Next(), ru.Next(), rv.Next();
    bounds[0].Next(), bounds[1].Next();
  }
  rows.Flush();
}

bool FastRasterizer::DrawByBlocks(const Job& job, const Triangle& first, const Triangle& second,
                                  const QuadOutline& outline, const PixelView& target) const noexcept {
  const int width = outline.maxX - outline.minX + 1, height = outline.maxY - outline.minY + 1;
  if (width <= 0 || height <= 0) return true;
  if (width > kWidestBlockedQuad) return false;
  QuadBlocks q;
  q.dst = At(target, outline.minX, outline.minY);
  q.pitch = target.pitch;
  q.width = width;
  q.height = height;
  const Edge* edges[5] = {&outline.sides[0], &outline.sides[1], &outline.sides[2], &outline.sides[3],
                          &outline.diagonal};
  for (int i = 0; i < 5; ++i) {
    const Edge& e = *edges[i];
    // Over the box an edge moves by at most `reach` from its value at the
    // box's corner, and no further than that from 0 does its sign change:
    // that value, clamped to reach + 1, keeps every sign in the box.
    constexpr std::int64_t kLimit = std::int64_t(1) << 30;
    const std::int64_t a = e.a < 0 ? -e.a : e.a, b = e.b < 0 ? -e.b : e.b;
    if (a >= kLimit || b >= kLimit) return false;
    const std::int64_t reach = a * (width - 1) + b * (height - 1);
    if (reach >= kLimit) return false;
    q.e[i] = std::int32_t(std::clamp(e.At(outline.minX, outline.minY), -reach - 1, reach + 1));
    q.a[i] = std::int32_t(e.a);
    q.b[i] = std::int32_t(e.b);
  }
  const int space = spaces_.of[textureStage_];
  const Triangle* halves[2] = {&first, &second};
  for (int w = 0; w < 2; ++w) {
    const Plane& u = halves[w]->u[space];
    const Plane& v = halves[w]->v[space];
    q.u[w] = u.At(outline.minX, outline.minY);
    q.v[w] = v.At(outline.minX, outline.minY);
    q.du[w] = Step(u.dx);
    q.dv[w] = Step(v.dx);
    q.uRow[w] = Step(u.dy);
    q.vRow[w] = Step(v.dy);
  }
  job.quad(source_, q, job.params);
  return true;
}

}  // namespace Orvane::System::Raster
