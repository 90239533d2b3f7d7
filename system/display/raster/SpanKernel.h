#pragma once
// The body of the sprite span routines, written once over an instruction
// set's traits (Isa: 16-bit lane arithmetic on vectors of Isa::kPixels
// 32-bit pixels; Isa::Gatherer reads the texels of gathering rows a vector
// at a time). Included by the per-instruction-set files after their
// traits, so each compiles it for its own target.
#include <cstdint>
#include <cstring>

#include "system/display/raster/SpanKernels.h"

namespace Orvane::System::Raster {

template <class Isa>
struct SpanMath {
  using V = typename Isa::V;
  // round(x / 255) for x <= 255 * 255: with t = x + 128, (t + (t >> 8)) >> 8,
  // which is the high half of t * 257.
  static V Div255(V x) noexcept { return Isa::MulHi16(Isa::Add16(x, Isa::Set16(128)), Isa::Set16(257)); }
};

// Addend: some k is not 0 (a light colour, or an alpha added).
template <class Isa, bool Textured, SpanBlend Blend, bool TargetAlpha, bool Addend>
struct SpanRoutine {
  using V = typename Isa::V;
  using M = SpanMath<Isa>;
  static constexpr int kPixels = Isa::kPixels;

  static V Shade(V texels16, V m, V k, V limit) noexcept {
    const V product = M::Div255(Isa::Mul16(texels16, m));
    if constexpr (Addend)
      return Isa::Min16(Isa::Add16(product, k), limit);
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

  // `shortcuts`: the alpha is texel alpha times a factor, so a block of
  // transparent texels leaves the target as it is, and (with a factor of
  // 255) a block of opaque texels replaces it; both exactly.
  // Whole: kPixels pixels; otherwise the `count` at the end of a span.
  // `t` holds the block's texels (unused when untextured).
  template <bool Whole>
  __attribute__((always_inline)) static inline void Block(std::uint32_t* dst, V t, int count, V m, V k, V limit,
                                                          V constant, bool shortcuts, bool opaqueShortcut) noexcept {
    auto load = [&](const std::uint32_t* p) {
      if constexpr (Whole)
        return Isa::Load(p);
      else
        return Isa::LoadPartial(p, count);
    };
    auto store = [&](std::uint32_t* p, V v) {
      if constexpr (Whole)
        Isa::Store(p, v);
      else
        Isa::StorePartial(p, v, count);
    };
    const V zero = Isa::Zero();
    V lo = constant, hi = constant;
    bool opaque = false;
    if constexpr (Textured) {
      if constexpr (Blend == SpanBlend::SourceOver) {
        if (shortcuts) {
          if (Isa::AllAlphaZero(t)) {
            if constexpr (!TargetAlpha) store(dst, Isa::Or(load(dst), Isa::Set32(0xFF000000u)));
            return;
          }
          opaque = opaqueShortcut && Isa::AllAlphaFull(t);
        }
      }
      lo = Shade(Isa::UnpackLo8(t, zero), m, k, limit);
      hi = Shade(Isa::UnpackHi8(t, zero), m, k, limit);
    }
    if constexpr (Blend != SpanBlend::Replace) {
      if (!opaque) {
        const V d = load(dst);
        lo = Combine(lo, Isa::UnpackLo8(d, zero));
        hi = Combine(hi, Isa::UnpackHi8(d, zero));
      }
    }
    V out = Isa::PackUs16(lo, hi);
    if constexpr (!TargetAlpha) out = Isa::Or(out, Isa::Set32(0xFF000000u));
    store(dst, out);
  }

  // The constants of a span, set up once per call.
  struct Constants {
    explicit Constants(const SpanParams& p) noexcept
        : m(Isa::Pattern16(p.m)), k(Isa::Pattern16(p.k)), limit(Isa::Set16(255)), texelOr(Isa::Set32(p.texelOr)),
          constant(Isa::Min16(k, limit)), shortcuts(p.k[3] == 0), opaqueShortcut(shortcuts && p.m[3] == 255) {}
    V m, k, limit, texelOr, constant;
    bool shortcuts, opaqueShortcut;
  };

  template <bool Whole>
  __attribute__((always_inline)) static inline void Block(std::uint32_t* dst, V t, int count,
                                                          const Constants& c) noexcept {
    Block<Whole>(dst, Isa::Or(t, c.texelOr), count, c.m, c.k, c.limit, c.constant, c.shortcuts, c.opaqueShortcut);
  }

  // Blending reads the target: its rows are asked for this many rows ahead,
  // as the hardware's prefetcher does not follow a sprite down the target.
  static constexpr int kAhead = 4;
  static void Prefetch(const std::uint32_t* row, int n) noexcept {
    __builtin_prefetch(row, 1);
    if (n > 1) __builtin_prefetch(row + n - 1, 1);
  }

  static void Run(std::uint32_t* dst, std::ptrdiff_t dstPitch, const std::uint32_t* texels, std::ptrdiff_t texelPitch,
                  int n, int rows, const SpanParams& p) noexcept {
    const Constants c(p);
    const V none = Isa::Zero();
    for (int row = 0; row < rows; ++row) {
      if (Blend != SpanBlend::Replace && row + kAhead < rows)
        Prefetch(reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(dst) + kAhead * dstPitch), n);
      int i = 0;
      for (; i + kPixels <= n; i += kPixels) Block<true>(dst + i, Textured ? Isa::Load(texels + i) : none, kPixels, c);
      // Lanes past the end load as zero: transparent.
      if (i < n) Block<false>(dst + i, Textured ? Isa::LoadPartial(texels + i, n - i) : none, n - i, c);
      dst = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(dst) + dstPitch);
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
        Block<true>(row->dst + i, gather.Fetch(walks, walk, split - i, kPixels), kPixels, c);
      }
      if (i < n) {
        const int walk = n <= split ? 0 : i >= split ? 1 : -1;
        Block<false>(row->dst + i, gather.Fetch(walks, walk, split - i, n - i), n - i, c);
      }
    }
  }
};

template <class Isa>
SpanKernel SelectFor(bool textured, SpanBlend blend, bool targetHasAlpha, bool addend) noexcept {
  auto pick = [&]<bool T, bool A, bool K>() -> SpanKernel {
    switch (blend) {
      case SpanBlend::Replace: return &SpanRoutine<Isa, T, SpanBlend::Replace, A, K>::Run;
      case SpanBlend::SourceOver: return &SpanRoutine<Isa, T, SpanBlend::SourceOver, A, K>::Run;
      case SpanBlend::InverseOver: return &SpanRoutine<Isa, T, SpanBlend::InverseOver, A, K>::Run;
    }
    return nullptr;
  };
  // Untextured spans are one constant colour; they always take the addend.
  if (!textured) return targetHasAlpha ? pick.template operator()<false, true, true>() : pick.template operator()<false, false, true>();
  if (addend) return targetHasAlpha ? pick.template operator()<true, true, true>() : pick.template operator()<true, false, true>();
  return targetHasAlpha ? pick.template operator()<true, true, false>() : pick.template operator()<true, false, false>();
}

template <class Isa>
GatherKernel SelectGatherFor(SpanBlend blend, bool targetHasAlpha, bool addend) noexcept {
  auto pick = [&]<bool A, bool K>() -> GatherKernel {
    switch (blend) {
      case SpanBlend::Replace: return &SpanRoutine<Isa, true, SpanBlend::Replace, A, K>::Gathered;
      case SpanBlend::SourceOver: return &SpanRoutine<Isa, true, SpanBlend::SourceOver, A, K>::Gathered;
      case SpanBlend::InverseOver: return &SpanRoutine<Isa, true, SpanBlend::InverseOver, A, K>::Gathered;
    }
    return nullptr;
  };
  if (addend) return targetHasAlpha ? pick.template operator()<true, true>() : pick.template operator()<false, true>();
  return targetHasAlpha ? pick.template operator()<true, false>() : pick.template operator()<false, false>();
}

}  // namespace Orvane::System::Raster
