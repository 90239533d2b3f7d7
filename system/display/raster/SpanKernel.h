#pragma once
// The body of the sprite span routines, written once over an instruction
// set's traits (Isa: 16-bit lane arithmetic on vectors of Isa::kPixels
// 32-bit pixels; Isa::Gatherer reads the texels of gathering rows a vector
// at a time; Isa::Greyer turns texels grey). Included by the per-instruction-set files after their
// traits, so each compiles it for its own target.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "system/display/raster/SpanKernels.h"

namespace Orvane::System::Raster {

template <class Isa>
struct SpanMath {
  using V = typename Isa::V;
  // round(x / 255) for x <= 255 * 255: with t = x + 128, (t + (t >> 8)) >> 8,
  // which is the high half of t * 257.
  static V Div255(V x) noexcept { return Isa::MulHi16(Isa::Add16(x, Isa::Set16(128)), Isa::Set16(257)); }

  // R5G6B5 pixels, each in all four 16-bit lanes of its pixel, as 8-bit
  // channels: each field moved to the top of its lane, then widened by
  // repeating its top bits, which is the high half of a product. The alpha
  // lane is 0: a blend's alpha never reaches such a target.
  static V Widen565(V spread) noexcept {
    const std::uint16_t lift[4] = {1 << 11, 1, 1, 0}, fields[4] = {0xF800, 0x07E0, 0xF800, 0},
                        repeat[4] = {264, 8320, 264, 0};
    const V field = Isa::And(Isa::Mul16(spread, Isa::Pattern16(lift)), Isa::Pattern16(fields));
    return Isa::MulHi16(field, Isa::Pattern16(repeat));
  }

  // Channels (16-bit lanes, 0..255) narrowed to 5, 6 and 5 bits with
  // rounding: round(c * 31 / 255) is the high half of (c + 4) * 7971, and
  // round(c * 63 / 255) that of (c + 2) * 16192, for every c.
  static V Narrow565(V c) noexcept {
    const std::uint16_t bias[4] = {4, 2, 4, 0}, scale[4] = {7971, 16192, 7971, 0};
    return Isa::MulHi16(Isa::Add16(c, Isa::Pattern16(bias)), Isa::Pattern16(scale));
  }
};

// The e for which every channel's mix is the byte average (c + e + 1) / 2,
// or -1. A factor alpha of 128 mixes c with a vertex alpha d into
// floor((128 c + 127 d + 127) / 255): for d = 0 that is ceil(c / 2), and for
// d = 255 floor(128 (c + 254) / 255), which is ceil((c + 254) / 2) while
// c + 254 < 510.
inline int AverageOf(const SpanParams& p) noexcept {
  if (p.mix[0] != 128) return -1;
  return p.mix[1] == 0 ? 0 : p.mix[1] == 127 * 255 ? 254 : -1;
}

// Turns texels grey by 16-bit lane arithmetic (any instruction set): each
// colour channel c mixes to round((c * mix[0] + mix[1]) / 255), and the grey
// is the saturated round(sum of (2 * mixed - 255) * weight / 255).
template <class Isa>
class ArithmeticGreyer {
  using V = typename Isa::V;

 public:
  // The 128 that rounds the mix is in `add_`. The sum of (2 * mixed - 255)
  // * weight is that of mixed * 2 * weight less 255 times the weights' sum;
  // the 128 that rounds its division by 255 is taken off that too. The
  // alpha lanes mix as well and weigh nothing.
  explicit ArithmeticGreyer(const SpanParams& p) noexcept
      : scale_(Isa::Set16(p.mix[0])), add_(Isa::Set16(p.mix[1] + 128)),
        centre_(Isa::Set32(std::uint32_t(255 * (p.weight[0] + p.weight[1] + p.weight[2]) - 128))),
        average_(AverageOf(p) >= 0), other_(Isa::Set32(std::uint32_t(std::max(AverageOf(p), 0)) * 0x01010101u)) {
    const std::uint16_t blueRed[4] = {std::uint16_t(2 * p.weight[0]), std::uint16_t(2 * p.weight[2]),
                                      std::uint16_t(2 * p.weight[0]), std::uint16_t(2 * p.weight[2])};
    const std::uint16_t greenAlpha[4] = {std::uint16_t(2 * p.weight[1]), 0, std::uint16_t(2 * p.weight[1]), 0};
    blueRed_ = Isa::Pattern16(blueRed);
    greenAlpha_ = Isa::Pattern16(greenAlpha);
  }

  // Texels with each colour channel replaced by their grey. Blue and red
  // sit in the low and high 16-bit lanes of t & 0x00FF00FF, green and
  // alpha in those of t >> 8, so one multiply-add each gives a pixel's sum.
  V operator()(V t) const noexcept {
    V blueRed, greenAlpha;
    if (average_) {
      const V mixed = Isa::Average8(t, other_);
      blueRed = Isa::And(mixed, Isa::Set32(0x00FF00FFu));
      greenAlpha = Isa::HighBytes16(mixed);
    } else {
      auto mix = [&](V x) { return Isa::MulHi16(Isa::Add16(Isa::Mul16(x, scale_), add_), Isa::Set16(257)); };
      blueRed = mix(Isa::And(t, Isa::Set32(0x00FF00FFu)));
      greenAlpha = mix(Isa::HighBytes16(t));
    }
    const V sums =
        Isa::Sub32(Isa::Add32(Isa::Madd16(blueRed, blueRed_), Isa::Madd16(greenAlpha, greenAlpha_)), centre_);
    // Clamped, each sum fits the low 16-bit lane of its pixel; the high one stays 0.
    const V grey = Isa::MulHi16(Isa::Clamp32(sums, 128, 255 * 255 + 128), Isa::Set16(257));
    return Isa::Or(Isa::Grey3(grey), Isa::And(t, Isa::Set32(0xFF000000u)));
  }

 private:
  V scale_, add_, centre_;
  bool average_;
  V other_, blueRed_{}, greenAlpha_{};
};

// What spans that keep their colours hold instead of a greyer.
struct NoGreyer {
  explicit NoGreyer(const SpanParams&) noexcept {}
};

// Instruction sets with a Fader565 blend faded blocks onto R5G6B5 targets
// with it; the others widen the target to 8-bit channels.
template <class Isa>
concept Fades565 = requires { typename Isa::Fader565; };

// What spans without such a fader hold instead.
struct NoFader {
  explicit NoFader(int) noexcept {}
};

template <class Isa, bool Fades>
struct FaderFor {
  using Type = NoFader;
};
template <class Isa>
struct FaderFor<Isa, true> {
  using Type = typename Isa::Fader565;
};

// Addend: some k is not 0 (a light colour, or an alpha added). Grey: the
// texels' colours turn grey before the multiply (see SpanParams).
template <class Isa, bool Textured, SpanBlend Blend, SpanTarget Target, bool Addend, bool Grey>
struct SpanRoutine {
  using V = typename Isa::V;
  using M = SpanMath<Isa>;
  static constexpr int kPixels = Isa::kPixels;
  static constexpr int kBytes = Target == SpanTarget::Rgb565 ? 2 : 4;
  static constexpr bool kFader = Target == SpanTarget::Rgb565 && Blend != SpanBlend::Replace && Fades565<Isa>;

  // The constants of a span, set up once per call.
  struct Constants {
    explicit Constants(const SpanParams& p) noexcept
        : m(Isa::Pattern16(p.m)), k(Isa::Pattern16(p.k)), limit(Isa::Set16(255)), texelOr(Isa::Set32(p.texelOr)),
          constant(Isa::Min16(k, limit)), faded(Isa::Set16(p.m[3])), unfaded(Isa::Set16(255 - p.m[3])), greyer(p),
          fader(Blend == SpanBlend::SourceOver ? p.m[3] : 255 - p.m[3]),
          shortcuts(p.k[3] == 0), opaqueShortcut(shortcuts && p.m[3] == 255),
          fadedShortcut(shortcuts && p.m[3] != 255) {
      const bool colourWhole = !Addend && p.m[0] == 255 && p.m[1] == 255 && p.m[2] == 255;
      // Colour channels taken whole and alpha kept: the grey texels are
      // the colours.
      if constexpr (Grey) greyIsColour = colourWhole && p.m[3] == 255;
      // Only the colour channels of these targets are kept.
      wholeUnderFade = colourWhole && Target != SpanTarget::Argb32;
    }
    V m, k, limit, texelOr, constant;
    // The alpha of opaque texels under the mask's alpha, and its inverse.
    V faded, unfaded;
    std::conditional_t<Grey, typename Isa::Greyer, NoGreyer> greyer;
    // The texels' factor in a faded block; the target's is 255 less.
    typename FaderFor<Isa, kFader>::Type fader;
    bool shortcuts, opaqueShortcut, fadedShortcut, greyIsColour = false, wholeUnderFade = false;
  };

  static V Shade(V texels16, const Constants& c) noexcept {
    const V product = M::Div255(Isa::Mul16(texels16, c.m));
    if constexpr (Addend)
      return Isa::Min16(Isa::Add16(product, c.k), c.limit);
    else
      return product;
  }

  static V Combine(V src, V dst) noexcept {
    if constexpr (Blend == SpanBlend::Replace) {
      return src;
    } else {
      const V alpha = Isa::BroadcastAlpha16(src);
      const V inverse = Isa::Sub16(Isa::Set16(255), alpha);
      if constexpr (Blend == SpanBlend::SourceOver)
        return M::Div255(Isa::Add16(Isa::Mul16(src, alpha), Isa::Mul16(dst, inverse)));
      else
        return M::Div255(Isa::Add16(Isa::Mul16(src, inverse), Isa::Mul16(dst, alpha)));
    }
  }

  // The target's pixels as 8-bit channels in 16-bit lanes, halved as
  // UnpackLo8 and UnpackHi8 halve 32-bit pixels. This and the stores are
  // inlined into each block, which GCC otherwise calls once the routines
  // grow.
  template <bool Whole>
  __attribute__((always_inline)) static inline void LoadTarget(const std::uint8_t* dst, auto count, V& lo,
                                                               V& hi) noexcept {
    if constexpr (Target == SpanTarget::Rgb565) {
      if constexpr (Whole)
        Isa::Spread565(dst, lo, hi);
      else
        Isa::Spread565Partial(dst, count, lo, hi);
      lo = M::Widen565(lo);
      hi = M::Widen565(hi);
    } else {
      const V d = Whole ? Isa::Load(dst) : Isa::LoadPartial(dst, count);
      lo = Isa::UnpackLo8(d, Isa::Zero());
      hi = Isa::UnpackHi8(d, Isa::Zero());
    }
  }

  // Stores the colours (16-bit lanes: `lo` the first half of the pixels).
  template <bool Whole>
  __attribute__((always_inline)) static inline void StoreTarget(std::uint8_t* dst, V lo, V hi, auto count) noexcept {
    if constexpr (Target == SpanTarget::Rgb565) {
      const std::uint16_t place[4] = {1, 1 << 5, 1 << 11, 0};
      const V packed = Isa::PackLow16(Isa::MaddPixels(M::Narrow565(lo), M::Narrow565(hi), Isa::Pattern16(place)));
      if constexpr (Whole)
        Isa::Store565(dst, packed);
      else
        Isa::Store565Partial(dst, packed, count);
    } else {
      StorePixels<Whole>(dst, Isa::PackUs16(lo, hi), count);
    }
  }

  // Stores the colours, blended over the target unless they replace it.
  template <bool Whole>
  __attribute__((always_inline)) static inline void BlendAndStore(std::uint8_t* dst, V lo, V hi, auto count,
                                                                  bool replaces) noexcept {
    if constexpr (Blend != SpanBlend::Replace) {
      if (!replaces) {
        V dlo, dhi;
        LoadTarget<Whole>(dst, count, dlo, dhi);
        lo = Combine(lo, dlo);
        hi = Combine(hi, dhi);
      }
    }
    StoreTarget<Whole>(dst, lo, hi, count);
  }

  // Stores 32-bit pixels onto a 32-bit target.
  template <bool Whole>
  __attribute__((always_inline)) static inline void StorePixels(std::uint8_t* dst, V pixels, auto count) noexcept {
    if constexpr (Target == SpanTarget::Xrgb32) pixels = Isa::Or(pixels, Isa::Set32(0xFF000000u));
    if constexpr (Whole)
      Isa::Store(dst, pixels);
    else
      Isa::StorePartial(dst, pixels, count);
  }

  // `shortcuts`: the alpha is texel alpha times a factor, so a block of
  // transparent texels and (with a factor of 255) one of opaque texels
  // either leave the target as it is or replace it, exactly.
  // Whole: kPixels pixels; otherwise the `count` at the end of a span, or
  // the lanes of an instruction set's LaneMask (any of the block's pixels).
  // `t` holds the block's texels (unused when untextured).
  template <bool Whole>
  __attribute__((always_inline)) static inline void Block(std::uint8_t* dst, V t, auto count,
                                                          const Constants& c) noexcept {
    const V zero = Isa::Zero();
    V lo = c.constant, hi = c.constant;
    bool replaces = false;
    if constexpr (Textured) {
      t = Isa::Or(t, c.texelOr);
      if constexpr (Blend != SpanBlend::Replace) {
        if (c.shortcuts) {
          if (Kept<Whole>(t, count, c)) {
            KeepTarget<Whole>(dst, count);
            return;
          }
          replaces = Replaced<Whole>(t, count, c);
          if (!replaces && c.fadedShortcut && AllOpaque<Whole>(t, count)) {
            FadedBlock<Whole>(dst, t, count, c);
            return;
          }
        }
      }
      if constexpr (Grey) t = c.greyer(t);
      lo = Shade(Isa::UnpackLo8(t, zero), c);
      hi = Shade(Isa::UnpackHi8(t, zero), c);
    }
    BlendAndStore<Whole>(dst, lo, hi, count, replaces);
  }

  // A block of grey texels that are the colours (greyIsColour). Their
  // alphas are the texels', so the short cuts may look before or after.
  template <bool Whole>
  __attribute__((always_inline)) static inline void GreyBlock(std::uint8_t* dst, V t, auto count,
                                                              const Constants& c) noexcept {
    t = Isa::Or(t, c.texelOr);
    if constexpr (Blend != SpanBlend::Replace) {
      if (c.shortcuts && Kept<Whole>(t, count, c)) {
        KeepTarget<Whole>(dst, count);
        return;
      }
    }
    t = c.greyer(t);
    const bool replaces = Blend == SpanBlend::Replace || (c.shortcuts && Replaced<Whole>(t, count, c));
    if (replaces) {
      if constexpr (kBytes == 4)
        StorePixels<Whole>(dst, t, count);
      else
        StoreGrey565<Whole>(dst, t, count);
      return;
    }
    BlendAndStore<Whole>(dst, Isa::UnpackLo8(t, Isa::Zero()), Isa::UnpackHi8(t, Isa::Zero()), count, replaces);
  }

  // Grey pixels (the grey in blue, green and red) as R5G6B5. Blue and red
  // put the grey in both 16-bit lanes of a pixel: narrowed to 5 bits in the
  // low one and to 6 in the high one, as Narrow565 does, then placed by one
  // multiply-add (times 2049 is the 5 bits at bit 11 and at bit 0).
  template <bool Whole>
  __attribute__((always_inline)) static inline void StoreGrey565(std::uint8_t* dst, V grey, auto count) noexcept {
    const std::uint16_t bias[4] = {4, 2, 4, 2}, scale[4] = {7971, 16192, 7971, 16192}, place[4] = {2049, 32, 2049, 32};
    const V fields = Isa::MulHi16(Isa::Add16(Isa::And(grey, Isa::Set32(0x00FF00FFu)), Isa::Pattern16(bias)),
                                  Isa::Pattern16(scale));
    const V packed = Isa::PackLow16(Isa::Madd16(fields, Isa::Pattern16(place)));
    if constexpr (Whole)
      Isa::Store565(dst, packed);
    else
      Isa::Store565Partial(dst, packed, count);
  }

  // A block of opaque texels under a mask alpha below 255 (fadedShortcut):
  // every pixel's alpha is the mask's, and with whole colour channels onto
  // a target without alpha the texels are the colours.
  template <bool Whole>
  __attribute__((always_inline)) static inline void FadedBlock(std::uint8_t* dst, V t, auto count,
                                                               const Constants& c) noexcept {
    if constexpr (Grey) t = c.greyer(t);
    if constexpr (kFader) {
      if (!c.wholeUnderFade)
        t = Isa::PackUs16(Shade(Isa::UnpackLo8(t, Isa::Zero()), c), Shade(Isa::UnpackHi8(t, Isa::Zero()), c));
      c.fader.template Store<Whole>(dst, t, count);
      return;
    }
    V lo = Isa::UnpackLo8(t, Isa::Zero()), hi = Isa::UnpackHi8(t, Isa::Zero());
    if (!c.wholeUnderFade) {
      lo = Shade(lo, c);
      hi = Shade(hi, c);
    }
    V dlo, dhi;
    LoadTarget<Whole>(dst, count, dlo, dhi);
    auto combine = [&](V src, V target) {
      if constexpr (Blend == SpanBlend::SourceOver)
        return M::Div255(Isa::Add16(Isa::Mul16(src, c.faded), Isa::Mul16(target, c.unfaded)));
      else
        return M::Div255(Isa::Add16(Isa::Mul16(src, c.unfaded), Isa::Mul16(target, c.faded)));
    };
    StoreTarget<Whole>(dst, combine(lo, dlo), combine(hi, dhi), count);
  }

  // With `shortcuts`, source-over keeps the target under transparent texels
  // and replaces it under opaque ones; the inverse blend the other way.
  template <bool Whole>
  static bool Kept(V t, auto count, const Constants& c) noexcept {
    if constexpr (Blend == SpanBlend::SourceOver)
      return Isa::AllAlphaZero(t);
    else
      return c.opaqueShortcut && AllOpaque<Whole>(t, count);
  }
  template <bool Whole>
  static bool Replaced(V t, auto count, const Constants& c) noexcept {
    if constexpr (Blend == SpanBlend::SourceOver)
      return c.opaqueShortcut && AllOpaque<Whole>(t, count);
    else
      return Isa::AllAlphaZero(t);
  }
  // Whether the block's texels are all opaque. The lanes past the end of a
  // span (zero, so transparent) count only where the instruction set cannot
  // leave them out.
  template <bool Whole>
  static bool AllOpaque(V t, auto count) noexcept {
    if constexpr (!Whole && requires { Isa::AllAlphaFull(t, count); })
      return Isa::AllAlphaFull(t, count);
    else
      return Isa::AllAlphaFull(t);
  }

  // The target as it is (a 32-bit one whose top byte is kept at 0xFF).
  template <bool Whole>
  __attribute__((always_inline)) static inline void KeepTarget(std::uint8_t* dst, auto count) noexcept {
    if constexpr (Target == SpanTarget::Xrgb32) {
      if constexpr (Whole)
        Isa::Store(dst, Isa::Or(Isa::Load(dst), Isa::Set32(0xFF000000u)));
      else
        Isa::StorePartial(dst, Isa::Or(Isa::LoadPartial(dst, count), Isa::Set32(0xFF000000u)), count);
    }
  }

  // Blending reads the target: its rows are asked for this many rows ahead,
  // as the hardware's prefetcher does not follow a sprite down the target.
  static constexpr int kAhead = 4;
  static void Prefetch(const std::uint8_t* row, int n) noexcept {
    __builtin_prefetch(row, 1);
    if (n > 1) __builtin_prefetch(row + std::ptrdiff_t(n - 1) * kBytes, 1);
  }

  static void Run(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint32_t* texels, std::ptrdiff_t texelPitch,
                  int n, int rows, const SpanParams& p) noexcept {
    const Constants c(p);
    if constexpr (Grey) {
      if (c.greyIsColour) return Rows<true>(dst, dstPitch, texels, texelPitch, n, rows, c);
    }
    Rows<false>(dst, dstPitch, texels, texelPitch, n, rows, c);
  }

  // GreyColour: the blocks are GreyBlocks.
  template <bool GreyColour>
  static void Rows(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint32_t* texels, std::ptrdiff_t texelPitch,
                   int n, int rows, const Constants& c) noexcept {
    const V none = Isa::Zero();
    auto block = [&](std::uint8_t* at, V t, int count, auto whole) {
      if constexpr (GreyColour)
        GreyBlock<whole.value>(at, t, count, c);
      else
        Block<whole.value>(at, t, count, c);
    };
    for (int row = 0; row < rows; ++row) {
      if (Blend != SpanBlend::Replace && row + kAhead < rows) Prefetch(dst + kAhead * dstPitch, n);
      int i = 0;
      for (; i + kPixels <= n; i += kPixels)
        block(dst + std::ptrdiff_t(i) * kBytes, Textured ? Isa::Load(texels + i) : none, kPixels, std::true_type{});
      // Lanes past the end load as zero: transparent.
      if (i < n)
        block(dst + std::ptrdiff_t(i) * kBytes, Textured ? Isa::LoadPartial(texels + i, n - i) : none, n - i,
              std::false_type{});
      dst += dstPitch;
      if constexpr (Textured)
        texels = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(texels) + texelPitch);
    }
  }

  // No short cuts for gathered texels: their tests wait for the gathers
  // and follow no pattern a predictor learns (a turned sprite's rows cross
  // its clear and opaque parts anywhere), so a missed guess costs more than
  // the blend.
  static Constants GatheredConstants(const SpanParams& p) noexcept {
    Constants k(p);
    k.shortcuts = k.opaqueShortcut = k.fadedShortcut = false;
    return k;
  }

  static void Gathered(const TexelSource& source, const TexelSteps& steps, const GatherRow* rows, int count,
                       const SpanParams& p) noexcept {
    const Constants c = GatheredConstants(p);
    const typename Isa::Gatherer gather(source, steps);
    for (const GatherRow* row = rows; row != rows + count; ++row) {
      if (Blend != SpanBlend::Replace && row + kAhead < rows + count) Prefetch(row[kAhead].dst, row[kAhead].n);
      typename Isa::Gatherer::Walks walks = gather.Start(*row);
      const int n = row->n, split = row->split;
      int i = 0;
      for (; i + kPixels <= n; i += kPixels) {
        // Whole blocks of one walk, and the one block where they meet.
        const int walk = i + kPixels <= split ? 0 : i >= split ? 1 : -1;
        Block<true>(row->dst + std::ptrdiff_t(i) * kBytes, gather.Fetch(walks, walk, split - i, kPixels), kPixels, c);
      }
      if (i < n) {
        const int walk = n <= split ? 0 : i >= split ? 1 : -1;
        Block<false>(row->dst + std::ptrdiff_t(i) * kBytes, gather.Fetch(walks, walk, split - i, n - i), n - i, c);
      }
    }
  }
};

// The quad routine of instruction sets with a QuadWalk (see QuadBlocks).
template <class Isa, SpanBlend Blend, SpanTarget Target, bool Addend, bool Grey>
struct QuadRoutine {
  using R = SpanRoutine<Isa, true, Blend, Target, Addend, Grey>;
  using V = typename Isa::V;

  static void Run(const TexelSource& source, const QuadBlocks& q, const SpanParams& p) noexcept {
    const typename R::Constants c = R::GatheredConstants(p);
    using Walk = typename Isa::QuadWalk;
    const Walk walk(source, q);
    std::uint8_t* dst = q.dst;
    typename Walk::At rowStart = walk.First();
    for (int y = 0; y < q.height; ++y, dst += q.pitch, rowStart = walk.NextRow(rowStart)) {
      // A quad's rows are far apart in the target; blending waits for them.
      if (Blend != SpanBlend::Replace && y + R::kAhead < q.height) Prefetch(dst + R::kAhead * q.pitch, q.width);
      typename Walk::At at = rowStart;
      for (int x = 0; x < q.width; x += R::kPixels, at = walk.NextBlock(at)) {
        const auto covered = Walk::Covered(at, q.width - x);
        if (Isa::None(covered)) continue;
        const V t = walk.Texels(at, covered);
        // Masked whether whole or not: a branch on it would mispredict
        // at the quad's sides, and the masked loads and stores cost the same.
        R::template Block<false>(dst + std::ptrdiff_t(x) * R::kBytes, t, covered, c);
      }
    }
  }

  // Every cache line of a box row.
  static void Prefetch(const std::uint8_t* row, int width) noexcept {
    const std::ptrdiff_t bytes = std::ptrdiff_t(width) * R::kBytes;
    for (std::ptrdiff_t i = 0; i < bytes; i += 64) __builtin_prefetch(row + i, 1);
    __builtin_prefetch(row + bytes - 1, 1);
  }
};

// Runtime choices as template arguments, one at a time.
template <class F>
auto WithBool(bool b, F f) {
  return b ? f(std::true_type{}) : f(std::false_type{});
}

template <class F>
auto WithBlend(SpanBlend blend, F f) {
  switch (blend) {
    case SpanBlend::SourceOver: return f(std::integral_constant<SpanBlend, SpanBlend::SourceOver>{});
    case SpanBlend::InverseOver: return f(std::integral_constant<SpanBlend, SpanBlend::InverseOver>{});
    default: return f(std::integral_constant<SpanBlend, SpanBlend::Replace>{});
  }
}

template <class F>
auto WithTarget(SpanTarget target, F f) {
  switch (target) {
    case SpanTarget::Argb32: return f(std::integral_constant<SpanTarget, SpanTarget::Argb32>{});
    case SpanTarget::Rgb565: return f(std::integral_constant<SpanTarget, SpanTarget::Rgb565>{});
    default: return f(std::integral_constant<SpanTarget, SpanTarget::Xrgb32>{});
  }
}

// The four choices of a textured kind as template arguments: f(blend,
// target, addend, grey).
template <class F>
auto WithTexturedKind(const SpanKind& kind, F f) {
  return WithBlend(kind.blend, [&](auto blend) {
    return WithTarget(kind.target, [&](auto target) {
      return WithBool(kind.addend, [&](auto addend) {
        return WithBool(kind.grey, [&](auto grey) { return f(blend, target, addend, grey); });
      });
    });
  });
}

template <class Isa>
SpanKernel SelectFor(const SpanKind& kind) noexcept {
  // Untextured spans are one constant colour; they always take the addend.
  if (!kind.textured)
    return WithBlend(kind.blend, [&](auto blend) {
      return WithTarget(kind.target, [&](auto target) -> SpanKernel {
        return &SpanRoutine<Isa, false, blend.value, target.value, true, false>::Run;
      });
    });
  return WithTexturedKind(kind, [&](auto blend, auto target, auto addend, auto grey) -> SpanKernel {
    return &SpanRoutine<Isa, true, blend.value, target.value, addend.value, grey.value>::Run;
  });
}

template <class Isa>
GatherKernel SelectGatherFor(const SpanKind& kind) noexcept {
  if (!kind.textured) return nullptr;
  return WithTexturedKind(kind, [&](auto blend, auto target, auto addend, auto grey) -> GatherKernel {
    return &SpanRoutine<Isa, true, blend.value, target.value, addend.value, grey.value>::Gathered;
  });
}

template <class Isa>
QuadKernel SelectQuadFor(const SpanKind& kind) noexcept {
  if (!kind.textured) return nullptr;
  return WithTexturedKind(kind, [&](auto blend, auto target, auto addend, auto grey) -> QuadKernel {
    return &QuadRoutine<Isa, blend.value, target.value, addend.value, grey.value>::Run;
  });
}

}  // namespace Orvane::System::Raster
