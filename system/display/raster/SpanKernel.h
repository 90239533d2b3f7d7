#pragma once
// The body of the sprite span routines, written once over an instruction
// set's traits (Isa: 16-bit lane arithmetic on vectors of Isa::kPixels
// 32-bit pixels; Isa::Gatherer reads the texels of gathering rows a vector
// at a time). Included by the per-instruction-set files after their
// traits, so each compiles it for its own target.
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

  // R5G6B5 pixels (zero-extended to 32-bit lanes) as X8R8G8B8: each field
  // widened by repeating its top bits.
  static V Widen565(V p) noexcept {
    const V low = Isa::And(Isa::template Shl32<3>(p), Isa::Set32(0x0700F8u));
    const V green = Isa::And(Isa::template Shl32<5>(p), Isa::Set32(0xFC00u));
    const V red = Isa::And(Isa::template Shl32<8>(p), Isa::Set32(0xF80000u));
    const V blueTop = Isa::And(Isa::template Shr32<2>(p), Isa::Set32(0x07u));
    const V greenTop = Isa::And(Isa::template Shr32<1>(p), Isa::Set32(0x0300u));
    return Isa::Or(Isa::Or(Isa::Or(low, green), Isa::Or(red, blueTop)), Isa::Or(greenTop, Isa::Set32(0xFF000000u)));
  }

  // Channels (16-bit lanes, 0..255) narrowed to 5, 6 and 5 bits with rounding.
  static V Narrow565(V c) noexcept {
    const std::uint16_t tops[4] = {31, 63, 31, 0};
    return Div255(Isa::Mul16(c, Isa::Pattern16(tops)));
  }
};

// Addend: some k is not 0 (a light colour, or an alpha added). Grey: the
// texels' colours turn grey before the multiply (see SpanParams).
template <class Isa, bool Textured, SpanBlend Blend, SpanTarget Target, bool Addend, bool Grey>
struct SpanRoutine {
  using V = typename Isa::V;
  using M = SpanMath<Isa>;
  static constexpr int kPixels = Isa::kPixels;
  static constexpr int kBytes = Target == SpanTarget::Rgb565 ? 2 : 4;

  // The constants of a span, set up once per call.
  struct Constants {
    explicit Constants(const SpanParams& p) noexcept
        : m(Isa::Pattern16(p.m)), k(Isa::Pattern16(p.k)), limit(Isa::Set16(255)), texelOr(Isa::Set32(p.texelOr)),
          constant(Isa::Min16(k, limit)), shortcuts(p.k[3] == 0), opaqueShortcut(shortcuts && p.m[3] == 255) {
      if constexpr (Grey) {
        // The alpha lane passes through the mix unchanged and weighs nothing.
        const std::uint16_t scale[4] = {p.mix[0], p.mix[0], p.mix[0], 255};
        const std::uint16_t add[4] = {p.mix[1], p.mix[1], p.mix[1], 0};
        const std::uint16_t weights[4] = {std::uint16_t(p.weight[0]), std::uint16_t(p.weight[1]),
                                          std::uint16_t(p.weight[2]), 0};
        const std::uint16_t alphaLane[4] = {0, 0, 0, 0xFFFF}, colourLanes[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0};
        mixScale = Isa::Pattern16(scale);
        mixAdd = Isa::Pattern16(add);
        weight = Isa::Pattern16(weights);
        alpha = Isa::Pattern16(alphaLane);
        colour = Isa::Pattern16(colourLanes);
      }
    }
    V m, k, limit, texelOr, constant;
    V mixScale{}, mixAdd{}, weight{}, alpha{}, colour{};
    bool shortcuts, opaqueShortcut;
  };

  // Texels (16-bit lanes) with each colour channel replaced by their grey.
  static V ToGrey(V t, const Constants& c) noexcept {
    const V mixed = M::Div255(Isa::Add16(Isa::Mul16(t, c.mixScale), c.mixAdd));
    const V centred = Isa::Sub16(Isa::Add16(mixed, mixed), Isa::Set16(255));
    // Each pixel's sum in both of its 32-bit halves, then g in their low lanes.
    const V grey = M::Div255(Isa::Clamp32(Isa::DotPixel16(centred, c.weight), 255 * 255));
    const V spread = Isa::Or(grey, Isa::template Shl32<16>(grey));
    return Isa::Or(Isa::And(spread, c.colour), Isa::And(t, c.alpha));
  }

  static V Shade(V texels16, const Constants& c) noexcept {
    if constexpr (Grey) texels16 = ToGrey(texels16, c);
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

  // The target's pixels as 32-bit ones.
  template <bool Whole>
  static V LoadTarget(const std::uint8_t* dst, int count) noexcept {
    if constexpr (Target == SpanTarget::Rgb565)
      return M::Widen565(Whole ? Isa::Load565(dst) : Isa::Load565Partial(dst, count));
    else if constexpr (Whole)
      return Isa::Load(dst);
    else
      return Isa::LoadPartial(dst, count);
  }

  // Stores the colours (16-bit lanes: `lo` the first half of the pixels).
  template <bool Whole>
  static void StoreTarget(std::uint8_t* dst, V lo, V hi, int count) noexcept {
    if constexpr (Target == SpanTarget::Rgb565) {
      const V packed = Isa::Pack565(M::Narrow565(lo), M::Narrow565(hi));
      if constexpr (Whole)
        Isa::Store565(dst, packed);
      else
        Isa::Store565Partial(dst, packed, count);
    } else {
      V out = Isa::PackUs16(lo, hi);
      if constexpr (Target == SpanTarget::Xrgb32) out = Isa::Or(out, Isa::Set32(0xFF000000u));
      if constexpr (Whole)
        Isa::Store(dst, out);
      else
        Isa::StorePartial(dst, out, count);
    }
  }

  // `shortcuts`: the alpha is texel alpha times a factor, so a block of
  // transparent texels leaves the target as it is, and (with a factor of
  // 255) a block of opaque texels replaces it; both exactly.
  // Whole: kPixels pixels; otherwise the `count` at the end of a span.
  // `t` holds the block's texels (unused when untextured).
  template <bool Whole>
  __attribute__((always_inline)) static inline void Block(std::uint8_t* dst, V t, int count,
                                                          const Constants& c) noexcept {
    const V zero = Isa::Zero();
    V lo = c.constant, hi = c.constant;
    bool opaque = false;
    if constexpr (Textured) {
      t = Isa::Or(t, c.texelOr);
      if constexpr (Blend == SpanBlend::SourceOver) {
        if (c.shortcuts) {
          if (Isa::AllAlphaZero(t)) {
            if constexpr (Target == SpanTarget::Xrgb32) {
              if constexpr (Whole)
                Isa::Store(dst, Isa::Or(Isa::Load(dst), Isa::Set32(0xFF000000u)));
              else
                Isa::StorePartial(dst, Isa::Or(Isa::LoadPartial(dst, count), Isa::Set32(0xFF000000u)), count);
            }
            return;
          }
          opaque = c.opaqueShortcut && Isa::AllAlphaFull(t);
        }
      }
      lo = Shade(Isa::UnpackLo8(t, zero), c);
      hi = Shade(Isa::UnpackHi8(t, zero), c);
    }
    if constexpr (Blend != SpanBlend::Replace) {
      if (!opaque) {
        const V d = LoadTarget<Whole>(dst, count);
        lo = Combine(lo, Isa::UnpackLo8(d, zero));
        hi = Combine(hi, Isa::UnpackHi8(d, zero));
      }
    }
    StoreTarget<Whole>(dst, lo, hi, count);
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
    const V none = Isa::Zero();
    for (int row = 0; row < rows; ++row) {
      if (Blend != SpanBlend::Replace && row + kAhead < rows) Prefetch(dst + kAhead * dstPitch, n);
      int i = 0;
      for (; i + kPixels <= n; i += kPixels)
        Block<true>(dst + std::ptrdiff_t(i) * kBytes, Textured ? Isa::Load(texels + i) : none, kPixels, c);
      // Lanes past the end load as zero: transparent.
      if (i < n)
        Block<false>(dst + std::ptrdiff_t(i) * kBytes, Textured ? Isa::LoadPartial(texels + i, n - i) : none, n - i,
                     c);
      dst += dstPitch;
      if constexpr (Textured)
        texels = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(texels) + texelPitch);
    }
  }

  static void Gathered(const TexelSource& source, const TexelSteps& steps, const GatherRow* rows, int count,
                       const SpanParams& p) noexcept {
    const Constants c(p);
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

template <class Isa>
SpanKernel SelectFor(const SpanKind& kind) noexcept {
  return WithBlend(kind.blend, [&](auto blend) {
    return WithTarget(kind.target, [&](auto target) -> SpanKernel {
      // Untextured spans are one constant colour; they always take the addend.
      if (!kind.textured) return &SpanRoutine<Isa, false, blend.value, target.value, true, false>::Run;
      return WithBool(kind.addend, [&](auto addend) {
        return WithBool(kind.grey, [&](auto grey) -> SpanKernel {
          return &SpanRoutine<Isa, true, blend.value, target.value, addend.value, grey.value>::Run;
        });
      });
    });
  });
}

template <class Isa>
GatherKernel SelectGatherFor(const SpanKind& kind) noexcept {
  if (!kind.textured) return nullptr;
  return WithBlend(kind.blend, [&](auto blend) {
    return WithTarget(kind.target, [&](auto target) {
      return WithBool(kind.addend, [&](auto addend) {
        return WithBool(kind.grey, [&](auto grey) -> GatherKernel {
          return &SpanRoutine<Isa, true, blend.value, target.value, addend.value, grey.value>::Gathered;
        });
      });
    });
  });
}

}  // namespace Orvane::System::Raster
