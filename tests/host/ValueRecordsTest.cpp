/*
 * Pins down the exact numbers behind four small value types (packed colours, rectangle edges, tick
 * counts and key codes), each test standing alone with no shared state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/Color.h"
#include "host/Geometry.h"
#include "host/Keys.h"
#include "host/TimeSpan.h"

using namespace Orvane;

TEST(Color, PacksAlphaRedGreenBlue) {
  Color c = Color::FromArgb(0x80, 0x12, 0x34, 0x56);
  EXPECT_EQ(c.Packed(), 0x80123456u);
  EXPECT_EQ(c.ToArgb(), static_cast<std::int32_t>(0x80123456u));
  EXPECT_EQ(Color::FromArgb(c.ToArgb()), c);
  // This overload replaces only the alpha: White's 0xFF becomes 0x40 and its red, green and blue
  // stay.
  EXPECT_EQ(Color::FromArgb(0x40, Color::White).Packed(), 0x40FFFFFFu);
  // Opaque white packs to 0xFFFFFFFF, which is -1 once read as a signed 32-bit value.
  EXPECT_EQ(Color::White.ToArgb(), -1);
  EXPECT_EQ(Color::Empty.Packed(), 0u);
  EXPECT_NE(Color::Empty, Color::Transparent);
}

TEST(Rectangle, EdgesAreComputedWithoutOverflow) {
  const std::int32_t big = std::numeric_limits<std::int32_t>::max();
  Rectangle r{big, big, big, 10};
  EXPECT_EQ(r.Left(), big);
  // The sum, 4294967294, does not fit in 32 bits, so the edge has to be widened before the
  // addition, not after it.
  EXPECT_EQ(r.Right(), std::int64_t{big} * 2);
  EXPECT_EQ(r.Bottom(), std::int64_t{big} + 10);
  Rectangle negative{-5, -7, 3, 2};
  EXPECT_EQ(negative.Right(), -2);
  EXPECT_EQ(negative.Bottom(), -5);
  // The last two arguments are edges, not sizes: 11 - 1 gives width 10 and 22 - 2 gives height 20.
  EXPECT_EQ(Rectangle::FromLTRB(1, 2, 11, 22), (Rectangle{1, 2, 10, 20}));
  EXPECT_TRUE(Rectangle::Empty.IsEmpty());
  EXPECT_NE((Rectangle{0, 0, 1, 0}), Rectangle::Empty);
}

TEST(TimeSpan, CountsHundredNanosecondTicks) {
  EXPECT_EQ(TimeSpan::FromSeconds(1.5).Ticks(), 15'000'000);
  EXPECT_EQ(TimeSpan::FromMilliseconds(2).Ticks(), 20'000);
  EXPECT_EQ(TimeSpan::FromMilliseconds(-3).Ticks(), -30'000);
  // NaN has no tick count and must give zero, while a finite value beyond the 64-bit range, as on
  // the next line, clamps to the maximum.
  EXPECT_EQ(TimeSpan::FromMilliseconds(std::nan("")).Ticks(), 0);
  EXPECT_EQ(TimeSpan::FromSeconds(1e300).Ticks(), std::numeric_limits<std::int64_t>::max());
  // The constructor takes raw ticks, ten million to the second.
  EXPECT_DOUBLE_EQ(TimeSpan(25'000'000).TotalSeconds(), 2.5);
}

TEST(Keys, AreTheVirtualKeyCodes) {
  struct Case {
    Keys key;
    int code;
  } cases[] = {{Keys::Back, 0x08},    {Keys::Return, 0x0D}, {Keys::Escape, 0x1B}, {Keys::Space, 0x20},
               {Keys::Left, 0x25},    {Keys::Down, 0x28},   {Keys::D0, 0x30},     {Keys::A, 0x41},
               {Keys::Z, 0x5A},       {Keys::NumPad0, 0x60}, {Keys::F1, 0x70},    {Keys::F24, 0x87},
               {Keys::LShiftKey, 0xA0}, {Keys::RMenu, 0xA5}, {Keys::OemMinus, 0xBD}, {Keys::Oem7, 0xDE}};
  // EXPECT rather than ASSERT lets the loop go on past a mismatch, so one run reports every wrong
  // code.
  for (const auto& c : cases) EXPECT_EQ(static_cast<int>(c.key), c.code);
}
