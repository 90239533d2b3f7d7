#pragma once
// The integer arithmetic every pixel routine shares: channels are 0..255,
// products are divided by 255 with rounding, results saturate. The reference
// rasterizer and the fast routines both follow these definitions exactly.
#include <algorithm>
#include <cstdint>

namespace Orvane::System::Raster {

// round(x / 255) for 0 <= x <= 2 * 255 * 255.
constexpr int Div255(int x) noexcept { return (x + 127) / 255; }

constexpr int Mul255(int a, int b) noexcept { return Div255(a * b); }

constexpr int Saturate(int x) noexcept { return std::clamp(x, 0, 255); }

// A colour plane's value (16 fractional bits) as a channel, rounded.
constexpr int FixedToChannel(std::int32_t v) noexcept {
  return int(std::clamp<std::int64_t>((std::int64_t(v) + 0x8000) >> 16, 0, 255));
}

// One colour with channels in memory order of a 32-bit pixel: B, G, R, A.
struct Color4 {
  int c[4] = {0, 0, 0, 0};
  constexpr int& operator[](int i) noexcept { return c[i]; }
  constexpr int operator[](int i) const noexcept { return c[i]; }
  friend constexpr bool operator==(const Color4&, const Color4&) = default;
};

inline constexpr int kBlue = 0;
inline constexpr int kGreen = 1;
inline constexpr int kRed = 2;
inline constexpr int kAlpha = 3;

constexpr Color4 Unpack(std::uint32_t argb) noexcept {
  return Color4{{int(argb & 0xFF), int((argb >> 8) & 0xFF), int((argb >> 16) & 0xFF), int(argb >> 24)}};
}

constexpr std::uint32_t Pack(const Color4& c) noexcept {
  return std::uint32_t(c[kBlue]) | std::uint32_t(c[kGreen]) << 8 | std::uint32_t(c[kRed]) << 16 |
         std::uint32_t(c[kAlpha]) << 24;
}

// R5G6B5: channels are widened by repeating their top bits and narrowed with
// rounding, so a widened value narrows back to itself.
constexpr int Narrow(int value, int bits) noexcept {
  const int top = (1 << bits) - 1;
  return (value * top + 127) / 255;
}
constexpr int Widen(int value, int bits) noexcept { return (value << (8 - bits)) | (value >> (2 * bits - 8)); }

constexpr std::uint16_t PackR5G6B5(const Color4& c) noexcept {
  return std::uint16_t(Narrow(c[kRed], 5) << 11 | Narrow(c[kGreen], 6) << 5 | Narrow(c[kBlue], 5));
}
constexpr Color4 UnpackR5G6B5(std::uint16_t p) noexcept {
  return Color4{{Widen(p & 0x1F, 5), Widen((p >> 5) & 0x3F, 6), Widen(p >> 11, 5), 255}};
}

}  // namespace Orvane::System::Raster
