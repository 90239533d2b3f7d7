/*
 * Plain value types for positions, sizes and boxes, in whole pixels and in single precision. Their
 * fields default to zero and are not checked, so negative sizes can be stored and users must test
 * for them. The integer rectangle computes its far edges in 64 bits, while the float one adds in
 * float.
 */
#pragma once
// Points, sizes and rectangles in pixels.
#include <cstdint>

#include "base/Export.h"

namespace Orvane {

struct ORVANE_API Point {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend constexpr bool operator==(Point, Point) noexcept = default;
};

struct ORVANE_API PointF {
  float X = 0;
  float Y = 0;
  friend constexpr bool operator==(PointF, PointF) noexcept = default;
};

struct ORVANE_API Size {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  friend constexpr bool operator==(Size, Size) noexcept = default;
};

struct ORVANE_API SizeF {
  float Width = 0;
  float Height = 0;
  friend constexpr bool operator==(SizeF, SizeF) noexcept = default;
};

// X, Y, Width, Height. Right and Bottom are 64-bit: X + Width can pass the
// 32-bit range.
struct ORVANE_API Rectangle {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;

  static constexpr Rectangle FromLTRB(std::int32_t left, std::int32_t top, std::int32_t right,
                                      std::int32_t bottom) noexcept {
    // Subtracts in 64 bits, as the difference of two 32-bit edges can pass the 32-bit range. Edges
    // (10, 20, 110, 70) give X 10, Y 20, Width 100, Height 50, and a right below left gives a
    // negative width.
    return {left, top, static_cast<std::int32_t>(std::int64_t{right} - left),
            static_cast<std::int32_t>(std::int64_t{bottom} - top)};
  }

  constexpr std::int32_t Left() const noexcept { return X; }
  constexpr std::int32_t Top() const noexcept { return Y; }
  // An exclusive edge: X 10 with Width 20 gives 30, and the last column covered is 29.
  constexpr std::int64_t Right() const noexcept { return std::int64_t{X} + Width; }
  constexpr std::int64_t Bottom() const noexcept { return std::int64_t{Y} + Height; }
  constexpr Point Location() const noexcept { return {X, Y}; }
  constexpr Orvane::Size Size() const noexcept { return {Width, Height}; }
  // True only when all four fields are zero. A rectangle at (5, 5) with no width is not empty by
  // this test, so code that needs an area must check Width and Height.
  constexpr bool IsEmpty() const noexcept { return X == 0 && Y == 0 && Width == 0 && Height == 0; }

  static const Rectangle Empty;  // NOLINT(readability-identifier-naming): the host's own name
  friend constexpr bool operator==(Rectangle, Rectangle) noexcept = default;
};

inline constexpr Rectangle Rectangle::Empty{};

// X, Y, Width, Height in single precision, for text layout boxes.
struct ORVANE_API RectangleF {
  float X = 0;
  float Y = 0;
  float Width = 0;
  float Height = 0;
  constexpr float Left() const noexcept { return X; }
  constexpr float Top() const noexcept { return Y; }
  // Rounds like any float sum: X 16777216 with Width 1 gives 16777216.
  constexpr float Right() const noexcept { return X + Width; }
  constexpr float Bottom() const noexcept { return Y + Height; }
  friend constexpr bool operator==(RectangleF, RectangleF) noexcept = default;
};

}  // namespace Orvane
