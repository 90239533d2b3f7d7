#pragma once
// Style bits of a Font, with the host drawing library's values; they combine
// with |.
#include <cstdint>

namespace Orvane {

enum class FontStyle : std::int32_t {
  Regular = 0,
  Bold = 1,
  Italic = 2,
  Underline = 4,
  Strikeout = 8,
};

constexpr FontStyle operator|(FontStyle a, FontStyle b) noexcept {
  return static_cast<FontStyle>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr FontStyle operator&(FontStyle a, FontStyle b) noexcept {
  return static_cast<FontStyle>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}
constexpr bool HasStyle(FontStyle style, FontStyle bit) noexcept { return (style & bit) == bit; }

}  // namespace Orvane
