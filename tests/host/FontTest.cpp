/*
 * Tests Font by its reported properties and by the ink it leaves. Draw paints a text on a fresh
 * transparent bitmap through Graphics and sums up the covered pixels in an Ink, and the tests
 * compare such results between sizes, styles and texts rather than with stored pictures. This
 * keeps them independent of exact glyph shapes, though several need the DejaVu fonts to be
 * installed.
 */
#include "host/Font.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/Bitmap.h"
#include "host/Graphics.h"
#include "base/lifetime/Exceptions.h"

using namespace Orvane;

namespace {

// Ink of a text drawn in black on a transparent bitmap: covered pixels
// weighted by alpha, and the rows and columns the ink spans.
struct Ink {
  double amount = 0;
  // The limits start inside out, so the first inked pixel sets all four; a blank drawing keeps
  // bottom and right at -1.
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  std::vector<std::uint8_t> alpha;
};

Ink Draw(const Font& font, const std::string& text) {
  Bitmap b(300, 120);
  Graphics::FromImage(b)->DrawString(text, font, Color::Black, PointF{4, 4});
  Ink ink;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const int a = b.GetPixel(x, y).A();
      // Stored before blank pixels are skipped, so each drawing gives 300 * 120 entries and two of
      // them can be compared position by position.
      ink.alpha.push_back(static_cast<std::uint8_t>(a));
      if (a == 0) continue;
      ink.amount += a / 255.0;
      ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
    }
  return ink;
}

}  // namespace

TEST(Font, KeepsFamilySizeAndStyle) {
  const Font font("DejaVu Serif", 12, FontStyle::Bold | FontStyle::Italic);
  EXPECT_EQ(font.Name(), "DejaVu Serif");
  EXPECT_EQ(font.OriginalFontName(), "DejaVu Serif");
  EXPECT_EQ(font.Size(), 12.0f);
  EXPECT_EQ(font.SizeInPoints(), 12.0f);
  // 12 points at 96 dots per inch: 12 * 96 / 72 = 16.
  EXPECT_EQ(font.SizeInPixels(), 16.0f);
  EXPECT_TRUE(font.Bold());
  EXPECT_TRUE(font.Italic());
  EXPECT_FALSE(font.Underline());
  EXPECT_EQ(font.Style(), FontStyle::Bold | FontStyle::Italic);
}

TEST(Font, UnknownFamilyFallsBackToAFaceThatDraws) {
  const Font missing("No Such Family Anywhere", 14);
  EXPECT_EQ(missing.OriginalFontName(), "No Such Family Anywhere");
  EXPECT_FALSE(missing.Name().empty());
  EXPECT_NE(missing.Name(), missing.OriginalFontName());
  // An unknown family ends at the same face as an empty name.
  EXPECT_EQ(missing.Name(), Font("", 14).Name());
  EXPECT_GT(Draw(missing, "Fallback").amount, 50);
}

TEST(Font, SizeAndStyleChangeTheInk) {
  const Ink small = Draw(Font("DejaVu Sans", 12), "Hxg");
  const Ink large = Draw(Font("DejaVu Sans", 24), "Hxg");
  // Stops on a blank drawing, whose inverted limits would make the height ratio meaningless.
  ASSERT_GE(small.bottom, 0);
  const double ratio = double(large.bottom - large.top + 1) / (small.bottom - small.top + 1);
  EXPECT_NEAR(ratio, 2.0, 0.25);

  const Ink regular = Draw(Font("DejaVu Sans", 16), "Heave");
  const Ink bold = Draw(Font("DejaVu Sans", 16, FontStyle::Bold), "Heave");
  const Ink italic = Draw(Font("DejaVu Sans", 16, FontStyle::Italic), "Heave");
  const Ink underlined = Draw(Font("DejaVu Sans", 16, FontStyle::Underline), "Heave");
  EXPECT_GT(bold.amount, regular.amount * 1.2);
  // A slant need not change the amount of ink, so the pixels themselves are compared.
  EXPECT_NE(italic.alpha, regular.alpha);
  // No letter of "Heave" goes below the baseline, so the underline has to be the lowest ink.
  EXPECT_GT(underlined.bottom, regular.bottom);
}

TEST(Font, BadArgumentsAreRefused) {
  // Zero, negative, not a number, infinite and above the maximum; the maximum itself is accepted.
  for (float size : {0.0f, -1.0f, std::nanf(""), INFINITY, Font::kMaxSize * 2})
    EXPECT_THROW(Font("DejaVu Sans", size), ArgumentOutOfRangeException) << size;
  EXPECT_NO_THROW(Font("DejaVu Sans", Font::kMaxSize));
  EXPECT_THROW(Font(std::string("Deja\0Vu", 7), 10), ArgumentException);
}

TEST(Font, AwkwardTextStillDraws) {
  const Font font("DejaVu Sans", 12);
  EXPECT_GT(Draw(font, "ok\xff\xfe bytes").amount, 20);   // invalid UTF-8
  EXPECT_GT(Draw(font, "Grüße €").amount, 20);            // real UTF-8
  const Ink cut = Draw(font, std::string("ab\0cdefgh", 9));
  EXPECT_LT(cut.right, Draw(font, "abcdefgh").right);      // ends at the null character
  // An empty text draws nothing and raises no error.
  EXPECT_EQ(Draw(font, "").amount, 0);
}
