/*
 * Holds a colour as four separate bytes and converts it to and from one 32-bit number with alpha
 * in the top byte. Callers build values through the static factories, since the constructor that
 * takes channels is private, and a variation of a colour is a new value because no method changes
 * a channel. The functions are constexpr, so the named colours after the class are compile-time
 * constants built by the same factories.
 */
#pragma once
// A colour as the game hands it to the library: four bytes, alpha first.
#include <cstdint>

#include "base/Export.h"

namespace Orvane {

class ORVANE_API Color {
 public:
  constexpr Color() noexcept = default;

  static constexpr Color FromArgb(std::int32_t argb) noexcept {
    // Unsigned, so the right shifts bring in zeros, and each cast then keeps just the low byte.
    // For example, -1 becomes 0xFFFFFFFF and gives 255 in all four channels.
    auto v = static_cast<std::uint32_t>(argb);
    return Color(static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                 static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v));
  }
  // The alpha of base is replaced, not multiplied in: FromArgb(128, Red) gives (128, 255, 0, 0).
  static constexpr Color FromArgb(std::uint8_t alpha, Color base) noexcept {
    return Color(alpha, base.R(), base.G(), base.B());
  }
  static constexpr Color FromArgb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
    return Color(a, r, g, b);
  }
  static constexpr Color FromRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
    return Color(255, r, g, b);
  }

  constexpr std::uint8_t A() const noexcept { return a_; }
  constexpr std::uint8_t R() const noexcept { return r_; }
  constexpr std::uint8_t G() const noexcept { return g_; }
  constexpr std::uint8_t B() const noexcept { return b_; }

  // alpha * 2^24 + red * 2^16 + green * 2^8 + blue, as a signed 32-bit value.
  constexpr std::int32_t ToArgb() const noexcept { return static_cast<std::int32_t>(Packed()); }
  // The bytes are widened to unsigned 32 bits before they are shifted, because a bare uint8_t
  // would be promoted to a signed int, where 255 << 24 does not fit. Opaque red packs to
  // 0xFFFF0000, which ToArgb returns as -65536.
  constexpr std::uint32_t Packed() const noexcept {
    return (std::uint32_t{a_} << 24) | (std::uint32_t{r_} << 16) | (std::uint32_t{g_} << 8) | b_;
  }

  friend constexpr bool operator==(Color, Color) noexcept = default;

  // NOLINTBEGIN(readability-identifier-naming): the host's own names
  static const Color Empty;
  // The named colours are only declared here, as the class is still incomplete inside its own
  // body.
  static const Color Transparent;
  static const Color Black;
  static const Color White;
  static const Color Red;
  static const Color Green;
  static const Color Lime;
  static const Color Blue;
  static const Color Yellow;
  static const Color Cyan;
  static const Color Magenta;
  static const Color Orange;
  static const Color Purple;
  static const Color Gray;
  static const Color DarkGray;
  static const Color LightGray;
  static const Color CornflowerBlue;
  static const Color Navy;
  static const Color Brown;
  static const Color Gold;
  static const Color Pink;
  // NOLINTEND(readability-identifier-naming)

 private:
  constexpr Color(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept
      : a_(a), r_(r), g_(g), b_(b) {}
  std::uint8_t a_ = 0, r_ = 0, g_ = 0, b_ = 0;
};

inline constexpr Color Color::Empty{};
// Differs from Empty although both have alpha 0, because operator== compares all four bytes.
inline constexpr Color Color::Transparent = Color::FromArgb(0, 255, 255, 255);
inline constexpr Color Color::Black = Color::FromRgb(0, 0, 0);
inline constexpr Color Color::White = Color::FromRgb(255, 255, 255);
inline constexpr Color Color::Red = Color::FromRgb(255, 0, 0);
// Half-strength green; the full 255 is Lime.
inline constexpr Color Color::Green = Color::FromRgb(0, 128, 0);
inline constexpr Color Color::Lime = Color::FromRgb(0, 255, 0);
inline constexpr Color Color::Blue = Color::FromRgb(0, 0, 255);
inline constexpr Color Color::Yellow = Color::FromRgb(255, 255, 0);
inline constexpr Color Color::Cyan = Color::FromRgb(0, 255, 255);
inline constexpr Color Color::Magenta = Color::FromRgb(255, 0, 255);
inline constexpr Color Color::Orange = Color::FromRgb(255, 165, 0);
inline constexpr Color Color::Purple = Color::FromRgb(128, 0, 128);
inline constexpr Color Color::Gray = Color::FromRgb(128, 128, 128);
// Lighter than Gray: 169 against 128.
inline constexpr Color Color::DarkGray = Color::FromRgb(169, 169, 169);
inline constexpr Color Color::LightGray = Color::FromRgb(211, 211, 211);
inline constexpr Color Color::CornflowerBlue = Color::FromRgb(100, 149, 237);
inline constexpr Color Color::Navy = Color::FromRgb(0, 0, 128);
inline constexpr Color Color::Brown = Color::FromRgb(165, 42, 42);
inline constexpr Color Color::Gold = Color::FromRgb(255, 215, 0);
inline constexpr Color Color::Pink = Color::FromRgb(255, 192, 203);

}  // namespace Orvane
