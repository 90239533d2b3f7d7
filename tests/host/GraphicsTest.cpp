/*
 * Tests Graphics on its two kinds of target. On a device context, MemoryDc supplies plain memory
 * with a known pattern, so the tests can tell painted pixels from untouched ones; painting there
 * is aliased and leaves the alpha byte 0. On a Bitmap, edges are smoothed and straight alpha is
 * kept. The rest covers the rules of use: while GetHdc or LockBits has the pixels out, painting is
 * refused, and after Dispose the operations raise instead of reaching the memory.
 */
#include "host/Graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include "host/Bitmap.h"
#include "base/lifetime/Exceptions.h"

using namespace Orvane;

namespace {

// Pixel memory with a device context over it, as a surface's GetDC gives.
// Every pixel starts with its own recognisable bytes, and each row has
// padding bytes past the last pixel that painting must never touch.
class MemoryDc {
 public:
  // The initialisers build on one another, so they depend on the order in which the members are
  // declared: bytes per pixel, then pitch, then the buffer. A 12-pixel row at 32 bits takes 48
  // bytes plus 8 of padding, a pitch of 56.
  MemoryDc(int width, int height, int bitsPerPixel, bool bottomUp = false)
      : bytesPerPixel_(bitsPerPixel / 8), pitch_(width * bytesPerPixel_ + 8), bytes_(std::size_t(pitch_) * height) {
    for (std::size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // Copied after the pattern is written; Untouched and PaddingUntouched compare against this
    // copy.
    original_ = bytes_;
    // Bottom-up memory holds the top row last, so the context starts at the last row and steps
    // back with a negative pitch.
    std::uint8_t* top = bottomUp ? bytes_.data() + std::size_t(pitch_) * (height - 1) : bytes_.data();
    hdc_ = HDC__{top, bottomUp ? -pitch_ : pitch_, width, height, std::uint32_t(bitsPerPixel)};
  }

  // The pointer leads into this object, so the MemoryDc must outlive any painting through it.
  HDC Hdc() { return &hdc_; }
  int Width() const { return hdc_.width; }
  int Height() const { return hdc_.height; }
  std::uint32_t Pixel(int x, int y) const { return Read(Address(bytes_, x, y)); }
  std::uint32_t Original(int x, int y) const { return Read(Address(original_, x, y)); }
  bool Untouched(int x, int y) const { return Pixel(x, y) == Original(x, y); }
  // The bytes between the rows' pixels are never written.
  bool PaddingUntouched() const {
    // Walks the rows in memory order, which serves both directions because pitch_ itself stays
    // positive.
    for (int y = 0; y < Height(); ++y)
      for (int i = Width() * bytesPerPixel_; i < pitch_; ++i)
        if (bytes_[std::size_t(y) * pitch_ + i] != original_[std::size_t(y) * pitch_ + i]) return false;
    return true;
  }

 private:
  const std::uint8_t* Address(const std::vector<std::uint8_t>& memory, int x, int y) const {
    // Turns a picture row into a memory row. Bottom-up with height 9, row 3 is memory row 5.
    const std::ptrdiff_t row = hdc_.pitch > 0 ? y : Height() - 1 - y;
    return memory.data() + row * pitch_ + x * bytesPerPixel_;
  }
  std::uint32_t Read(const std::uint8_t* p) const {
    // Starts at zero because a 16-bit pixel fills just two of the four bytes.
    std::uint32_t v = 0;
    std::memcpy(&v, p, std::size_t(bytesPerPixel_));
    return v;
  }

  int bytesPerPixel_;
  int pitch_;
  std::vector<std::uint8_t> bytes_, original_;
  HDC__ hdc_{};
};

// Keeps the top 5, 6 and 5 bits. For 0x12, 0x34, 0x56 these are 2, 13 and 10, which pack to
// 0x11AA.
std::uint32_t Rgb565(Color c) { return std::uint32_t(c.R() >> 3) << 11 | std::uint32_t(c.G() >> 2) << 5 | c.B() >> 3; }

// GDI's result for a pixel it paints: the colour over the old one by the
// colour's alpha, alpha byte 0.
std::uint32_t GdiBlend(Color c, std::uint32_t old) {
  std::uint32_t result = 0;
  // Stops before bit 24, which leaves the alpha byte 0. With alpha 128, a channel of 255 over an
  // old 100 gives 128 + 49.8, rounded to 178.
  for (int shift = 0; shift < 24; shift += 8) {
    double s = ((c.Packed() >> shift) & 0xFF) * c.A() / 255.0, d = ((old >> shift) & 0xFF) * (255 - c.A()) / 255.0;
    result |= std::uint32_t(std::lround(s + d)) << shift;
  }
  return result;
}

// Judges the four bytes separately, so a small error in a high channel does not count as a huge
// difference of the whole number.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

Bitmap Filled(int w, int h, Color c) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, c);
  return b;
}

// Opaque, with three different channels, so swapped red and blue would show up. Device contexts
// hold it as 0x00123456.
const Color kPaint = Color::FromArgb(0xFF, 0x12, 0x34, 0x56);

}  // namespace

TEST(GraphicsOnDeviceContext, FilledPixelsTakeTheColourWithAlphaZeroAndOthersKeepTheirBytes) {
  for (bool bottomUp : {false, true}) {
    MemoryDc dc(12, 9, 32, bottomUp);
    auto g = Graphics::FromHdc(dc.Hdc());
    g->FillRectangle(kPaint, Rectangle{2, 3, 5, 4});
    for (int y = 0; y < dc.Height(); ++y)
      for (int x = 0; x < dc.Width(); ++x) {
        // The right and bottom edges are excluded: columns 2 to 6 and rows 3 to 6.
        const bool inside = x >= 2 && x < 7 && y >= 3 && y < 7;
        if (inside)
          EXPECT_EQ(dc.Pixel(x, y), kPaint.Packed() & 0x00FFFFFF) << x << "," << y << " bottomUp " << bottomUp;
        else
          EXPECT_TRUE(dc.Untouched(x, y)) << x << "," << y << " bottomUp " << bottomUp;
      }
    EXPECT_TRUE(dc.PaddingUntouched());
  }
}

TEST(GraphicsOnDeviceContext, ShapesAreAliasedWithLinesCoveringTheirEndPixels) {
  MemoryDc dc(20, 16, 32);
  auto g = Graphics::FromHdc(dc.Hdc());
  g->DrawLine(kPaint, 2, 1, 10, 1);
  g->DrawRectangle(kPaint, Rectangle{3, 4, 6, 5});
  g->FillEllipse(kPaint, Rectangle{12, 4, 8, 8});

  const std::uint32_t painted = kPaint.Packed() & 0x00FFFFFF;
  int ellipse = 0;
  for (int y = 0; y < dc.Height(); ++y)
    for (int x = 0; x < dc.Width(); ++x) {
      const bool line = y == 1 && x >= 2 && x <= 10;
      // An outline reaches one pixel further than a fill of the same rectangle: width 6 from x = 3
      // paints columns 3 to 9, and height 5 from y = 4 paints rows 4 to 9.
      const bool outline = x >= 3 && x <= 9 && y >= 4 && y <= 9 && (x == 3 || x == 9 || y == 4 || y == 9);
      if (line || outline) {
        EXPECT_EQ(dc.Pixel(x, y), painted) << x << "," << y;
      } else if (x < 12) {
        EXPECT_TRUE(dc.Untouched(x, y)) << x << "," << y;
      } else {
        // Aliased: a pixel is either painted exactly or left alone, and it is
        // painted when its centre lies inside the circle.
        const double dx = x + 0.5 - 16, dy = y + 0.5 - 8, r2 = dx * dx + dy * dy;
        // The circle has radius 4, so its edge is at 16. Between 15 and 17 either outcome is
        // accepted, which leaves room for rounding at the rim.
        if (r2 < 15.0) {
          EXPECT_EQ(dc.Pixel(x, y), painted) << x << "," << y;
        }
        if (r2 > 17.0) {
          EXPECT_TRUE(dc.Untouched(x, y)) << x << "," << y;
        }
        EXPECT_TRUE(dc.Pixel(x, y) == painted || dc.Untouched(x, y)) << x << "," << y;
        ellipse += dc.Pixel(x, y) == painted;
      }
    }
  // The area of the circle is about 50.3 pixels; the painted count may differ by 8.
  EXPECT_NEAR(ellipse, std::numbers::pi * 16, 8);
}

TEST(GraphicsOnDeviceContext, TranslucentColourBlendsOverTheOldColour) {
  MemoryDc dc(4, 4, 32);
  auto g = Graphics::FromHdc(dc.Hdc());
  const Color half = Color::FromArgb(0x80, 0xFF, 0x40, 0x00);
  g->FillRectangle(half, Rectangle{1, 1, 2, 2});
  for (int y = 1; y < 3; ++y)
    for (int x = 1; x < 3; ++x) {
      // The blend may be off by one per channel, which allows for a different rounding from the
      // floating-point one in GdiBlend.
      EXPECT_TRUE(Near(dc.Pixel(x, y), GdiBlend(half, dc.Original(x, y)), 1)) << std::hex << dc.Pixel(x, y);
      EXPECT_EQ(dc.Pixel(x, y) >> 24, 0u);
    }
  EXPECT_TRUE(dc.Untouched(0, 0));
  g->FillRectangle(Color::FromArgb(0, 0xFF, 0xFF, 0xFF), Rectangle{0, 0, 4, 4});  // invisible: paints nothing
  EXPECT_TRUE(dc.Untouched(0, 0));
}

TEST(GraphicsOnDeviceContext, SixteenBitSurfacesGetR5G6B5) {
  // Two bytes per pixel and 8 of padding make a pitch of 24, so code that assumes four bytes per
  // pixel would run into the padding.
  MemoryDc dc(8, 4, 16);
  auto g = Graphics::FromHdc(dc.Hdc());
  g->FillRectangle(kPaint, Rectangle{1, 1, 3, 2});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      if (x >= 1 && x < 4 && y >= 1 && y < 3)
        EXPECT_EQ(dc.Pixel(x, y), Rgb565(kPaint));
      else
        EXPECT_TRUE(dc.Untouched(x, y));
    }
  EXPECT_TRUE(dc.PaddingUntouched());
  g->Clear(Color::Orange);
  EXPECT_EQ(dc.Pixel(7, 3), Rgb565(Color::Orange));
  EXPECT_TRUE(dc.PaddingUntouched());
}

TEST(GraphicsOnDeviceContext, TextPaintsWholePixelsOnly) {
  MemoryDc dc(120, 40, 32);
  auto g = Graphics::FromHdc(dc.Hdc());
  g->DrawString("Hello", Font("DejaVu Sans", 14), kPaint, PointF{4, 4});
  int painted = 0;
  for (int y = 0; y < dc.Height(); ++y)
    for (int x = 0; x < dc.Width(); ++x) {
      // A pixel with a mixture of text and old colour would fail here: glyph edges are not
      // smoothed on a device context.
      if (dc.Pixel(x, y) == (kPaint.Packed() & 0x00FFFFFF))
        ++painted;
      else
        EXPECT_TRUE(dc.Untouched(x, y)) << x << "," << y;
    }
  EXPECT_GT(painted, 60);
  EXPECT_TRUE(dc.Untouched(2, 2));
}

TEST(GraphicsOnDeviceContext, ClearPaintsEveryPixelWithAlphaZero) {
  MemoryDc dc(5, 3, 32);
  auto g = Graphics::FromHdc(dc.Hdc());
  g->Clear(Color::FromArgb(0xFF, 0xAA, 0xBB, 0xCC));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dc.Pixel(x, y), 0x00AABBCCu);
  EXPECT_TRUE(dc.PaddingUntouched());
}

TEST(GraphicsOnDeviceContext, DrawImageLeavesTransparentPixelsAlone) {
  // The two corners that are not set stay transparent, and they fall on (4, 2) and (3, 3) of the
  // target.
  Bitmap sprite(2, 2);
  sprite.SetPixel(0, 0, Color::Red);
  sprite.SetPixel(1, 1, Color::Blue);
  MemoryDc dc(6, 6, 32);
  auto g = Graphics::FromHdc(dc.Hdc());
  g->DrawImage(sprite, 3, 2);
  EXPECT_EQ(dc.Pixel(3, 2), 0x00FF0000u);
  EXPECT_EQ(dc.Pixel(4, 3), 0x000000FFu);
  EXPECT_TRUE(dc.Untouched(4, 2));
  EXPECT_TRUE(dc.Untouched(3, 3));
  EXPECT_TRUE(dc.Untouched(2, 2));
  EXPECT_TRUE(dc.Untouched(5, 4));
}

TEST(GraphicsOnDeviceContext, GetHdcGivesBackTheDeviceContext) {
  MemoryDc dc(4, 4, 32);
  auto g = Graphics::FromHdc(dc.Hdc());
  HDC hdc = g->GetHdc();
  EXPECT_EQ(hdc, dc.Hdc());
  // While the device context is out, its holder may be painting, so Graphics refuses both painting
  // and a second GetHdc.
  EXPECT_THROW(g->FillRectangle(kPaint, Rectangle{0, 0, 1, 1}), InvalidOperationException);
  EXPECT_THROW(g->GetHdc(), InvalidOperationException);
  MemoryDc other(4, 4, 32);
  // A wrong context is refused without ending the loan; the right one can still be released
  // afterwards.
  EXPECT_THROW(g->ReleaseHdc(other.Hdc()), ArgumentException);
  g->ReleaseHdc(hdc);
  EXPECT_THROW(g->ReleaseHdc(hdc), ArgumentException);
  g->FillRectangle(kPaint, Rectangle{0, 0, 1, 1});
  EXPECT_EQ(dc.Pixel(0, 0), kPaint.Packed() & 0x00FFFFFF);
}

TEST(GraphicsOnDeviceContext, BadDeviceContextsAreRefused) {
  EXPECT_THROW(Graphics::FromHdc(nullptr), ArgumentNullException);
  std::vector<std::uint8_t> memory(64);
  // The fields are pixels, pitch, width, height and bits per pixel. Four 32-bit pixels need 16
  // bytes, so a pitch of 12 would make rows overlap.
  const HDC__ bad[] = {
      {memory.data(), 16, 4, 4, 24},  // depth
      {memory.data(), 12, 4, 4, 32},  // pitch shorter than a row
      {nullptr, 16, 4, 4, 32},        // no pixels
      {memory.data(), 16, -1, 4, 32},
  };
  // Taken by value because FromHdc needs a pointer to a non-const context.
  for (HDC__ h : bad) EXPECT_THROW(Graphics::FromHdc(&h), ArgumentException);
}

TEST(Graphics, DisposedGraphicsRaisesAndNeverTouchesTheMemoryAgain) {
  auto memory = std::make_unique<MemoryDc>(8, 8, 32);
  auto g = Graphics::FromHdc(memory->Hdc());
  g->Dispose();
  // Disposing twice must do nothing the second time.
  g->Dispose();
  memory.reset();  // the surface is gone; under AddressSanitizer any access would show

  Bitmap picture(1, 1);
  Font font("DejaVu Sans", 10);
  // One call of each operation. ReleaseHdc(nullptr) must report the disposal too, so that check
  // has to come before the one on its argument.
  const std::function<void()> operations[] = {
      [&] { g->Clear(Color::Red); },
      [&] { g->FillRectangle(kPaint, Rectangle{0, 0, 2, 2}); },
      [&] { g->FillRectangle(kPaint, RectangleF{0, 0, 2, 2}); },
      [&] { g->DrawRectangle(kPaint, Rectangle{0, 0, 2, 2}); },
      [&] { g->DrawLine(kPaint, 0, 0, 3, 3); },
      [&] { g->FillEllipse(kPaint, Rectangle{0, 0, 4, 4}); },
      [&] { g->DrawImage(picture, 0, 0); },
      [&] { g->DrawImage(picture, Rectangle{0, 0, 3, 3}); },
      [&] { g->DrawString("x", font, kPaint, PointF{0, 0}); },
      [&] { g->DrawString("x", font, kPaint, RectangleF{0, 0, 5, 5}); },
      [&] { g->MeasureString("x", font); },
      [&] { g->GetHdc(); },
      [&] { g->ReleaseHdc(nullptr); },
  };
  for (const auto& operation : operations) EXPECT_THROW(operation(), ObjectDisposedException);
  // The destructor runs after the memory is gone, so it must not write to it either.
  g.reset();
}

TEST(Graphics, CoordinatesMustBeFinite) {
  Bitmap b(4, 4);
  auto g = Graphics::FromImage(b);
  const float nan = std::nanf(""), inf = INFINITY;
  EXPECT_THROW(g->FillRectangle(kPaint, RectangleF{nan, 0, 1, 1}), ArgumentOutOfRangeException);
  EXPECT_THROW(g->FillEllipse(kPaint, RectangleF{0, 0, inf, 1}), ArgumentOutOfRangeException);
  // 1e30 is finite but still refused: coordinates have a limit in size too, which INT32_MIN in the
  // next call also exceeds.
  EXPECT_THROW(g->DrawLine(kPaint, 0, 0, 1e30f, 1), ArgumentOutOfRangeException);
  EXPECT_THROW(g->DrawRectangle(kPaint, Rectangle{INT32_MIN, 0, 2, 2}), ArgumentOutOfRangeException);
  EXPECT_THROW(g->DrawString("x", Font("DejaVu Sans", 9), kPaint, PointF{0, nan}), ArgumentOutOfRangeException);
  EXPECT_THROW(Pen(kPaint, -1), ArgumentException);
  EXPECT_THROW(Pen(kPaint, nan), ArgumentException);
  // Far off the target but finite: nothing to paint.
  g->FillRectangle(kPaint, Rectangle{-100000, -100000, 50, 50});
  // A width of zero is accepted and paints nothing.
  g->FillEllipse(kPaint, Rectangle{3, 3, 0, 5});
  // Also proves that the refused calls above left no trace, since all of them used this one
  // bitmap.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(b.GetPixel(x, y), Color::Empty);
}

TEST(GraphicsOnBitmap, OpaqueFillIsExactAndTranslucentFillBlendsStraightAlpha) {
  Bitmap b = Filled(6, 4, Color::FromArgb(0x80, 0x00, 0x00, 0xFF));
  auto g = Graphics::FromImage(b);
  g->FillRectangle(kPaint, Rectangle{0, 0, 2, 4});
  const Color red = Color::FromArgb(0x80, 0xFF, 0x00, 0x00);
  g->FillRectangle(red, Rectangle{2, 0, 2, 4});
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(b.GetPixel(1, y), kPaint);
    // Straight source-over: alpha 0.5 + 0.5 * 0.5; colour weighted by alpha.
    const double sa = 128 / 255.0, da = 128 / 255.0, oa = sa + da * (1 - sa);
    // With both alphas at 128 the result has alpha 192, red 170 and blue 85: the new red counts
    // twice as much as the blue that shines through.
    const Color expected = Color::FromArgb(static_cast<std::uint8_t>(std::lround(oa * 255)),
                                           static_cast<std::uint8_t>(std::lround(255 * sa / oa)), 0,
                                           static_cast<std::uint8_t>(std::lround(255 * da * (1 - sa) / oa)));
    EXPECT_TRUE(Near(b.GetPixel(3, y).Packed(), expected.Packed(), 2)) << std::hex << b.GetPixel(3, y).Packed();
    EXPECT_EQ(b.GetPixel(5, y), Color::FromArgb(0x80, 0x00, 0x00, 0xFF));
  }
  g->Clear(Color::FromArgb(0x40, 0x10, 0x20, 0x30));
  // Clear replaces the pixels; blending this translucent colour over the old one would give a
  // higher alpha.
  EXPECT_EQ(b.GetPixel(5, 3), Color::FromArgb(0x40, 0x10, 0x20, 0x30));
}

TEST(GraphicsOnBitmap, EllipseEdgesAreAntialiased) {
  Bitmap b(20, 20);
  auto g = Graphics::FromImage(b);
  g->FillEllipse(Color::White, Rectangle{0, 0, 20, 20});
  EXPECT_EQ(b.GetPixel(10, 10), Color::White);
  EXPECT_EQ(b.GetPixel(0, 0), Color::Empty);
  int partial = 0;
  double coverage = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const int a = b.GetPixel(x, y).A();
      partial += a > 0 && a < 255;
      coverage += a / 255.0;
    }
  // Partly covered pixels must exist on the rim, unlike on a device context.
  EXPECT_GT(partial, 20);
  // Adding up the coverage gives the area, pi * 10 * 10 or about 314.
  EXPECT_NEAR(coverage, std::numbers::pi * 100, 3);
}

TEST(GraphicsOnBitmap, DrawImageCopiesAndScales) {
  Bitmap source(2, 2);
  const Color corners[4] = {Color::Red, Color::Lime, Color::Blue, Color::FromArgb(0x80, 0xFF, 0xFF, 0x00)};
  // The index runs row by row: 0 is top left, 1 top right, 2 bottom left and 3 bottom right.
  for (int i = 0; i < 4; ++i) source.SetPixel(i % 2, i / 2, corners[i]);

  Bitmap target(30, 30);
  auto g = Graphics::FromImage(target);
  g->DrawImage(source, 1, 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(target.GetPixel(1 + i % 2, 2 + i / 2), corners[i]) << i;
  EXPECT_EQ(target.GetPixel(0, 2), Color::Empty);
  EXPECT_EQ(target.GetPixel(3, 2), Color::Empty);

  // Ten times enlarged, each source pixel spans ten target pixels, so the border between red and
  // lime runs between columns 19 and 20.
  g->DrawImage(source, Rectangle{10, 10, 20, 20});
  // Corners of the enlarged picture keep the corner colours; the middle mixes.
  EXPECT_EQ(target.GetPixel(10, 10), Color::Red);
  EXPECT_EQ(target.GetPixel(29, 10), Color::Lime);
  EXPECT_EQ(target.GetPixel(10, 29), Color::Blue);
  EXPECT_TRUE(Near(target.GetPixel(29, 29).Packed(), corners[3].Packed(), 1));
  EXPECT_EQ(target.GetPixel(9, 10), Color::Empty);
  // Next to that border both colours must contribute; picking the nearest source pixel would give
  // pure red.
  const Color middle = target.GetPixel(19, 10);
  EXPECT_GT(middle.R(), 40);
  EXPECT_GT(middle.G(), 40);

  Bitmap self = Filled(4, 4, Color::Red);
  auto onSelf = Graphics::FromImage(self);
  // Source and target are the same bitmap here, which must not count as a locked source.
  onSelf->DrawImage(self, Rectangle{0, 0, 2, 2});
  EXPECT_EQ(self.GetPixel(0, 0), Color::Red);
}

TEST(GraphicsOnBitmap, TextDrawsInsideItsBoxAndWraps) {
  const Font font("DejaVu Sans", 12);
  auto inkRows = [](const Bitmap& b, int& top, int& bottom, int& right) {
    // Without ink, bottom and right stay at -1, which the assertions on bottom catch.
    top = b.Height(), bottom = -1, right = -1;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x)
        if (b.GetPixel(x, y).A() > 0) top = std::min(top, y), bottom = std::max(bottom, y), right = std::max(right, x);
  };
  const std::string text = "many words in a row";

  Bitmap line(200, 100);
  auto g = Graphics::FromImage(line);
  const SizeF size = g->MeasureString(text, font);
  g->DrawString(text, font, Color::Black, PointF{5, 5});
  int top, bottom, right;
  inkRows(line, top, bottom, right);
  ASSERT_GE(bottom, 0) << "no text drawn";
  EXPECT_GE(top, 5);
  EXPECT_LE(bottom, 5 + size.Height);
  EXPECT_LE(right, 5 + size.Width);
  // Guards against a measured size far larger than the text really is, which would satisfy the
  // upper limits trivially.
  EXPECT_GT(right, 5 + size.Width / 2);

  Bitmap wrapped(200, 100);
  auto w = Graphics::FromImage(wrapped);
  w->DrawString(text, font, Color::Black, RectangleF{5, 5, 60, 90});
  int wtop, wbottom, wright;
  inkRows(wrapped, wtop, wbottom, wright);
  // The box ends at 5 + 60 = 65.
  EXPECT_LE(wright, 65);
  EXPECT_GT(wbottom, 5 + size.Height);  // more than one line

  Bitmap clipped(200, 100);
  auto c = Graphics::FromImage(clipped);
  // The box is too low for a full line, so the text is cut at row 13 and column 45 instead of
  // spilling out.
  c->DrawString(text, font, Color::Black, RectangleF{5, 5, 40, 8});
  int ctop, cbottom, cright;
  inkRows(clipped, ctop, cbottom, cright);
  ASSERT_GE(cbottom, 0);
  EXPECT_GE(ctop, 5);
  EXPECT_LT(cbottom, 13);
  EXPECT_LT(cright, 45);
}

TEST(GraphicsOnBitmap, DeviceContextOfABitmapIsItsPixels) {
  Bitmap b = Filled(4, 3, Color::White);
  auto g = Graphics::FromImage(b);
  HDC hdc = g->GetHdc();
  ASSERT_EQ(hdc->bitsPerPixel, 32u);
  EXPECT_EQ(hdc->width, 4);
  EXPECT_EQ(hdc->height, 3);
  EXPECT_EQ(hdc->pitch, 16);
  // Handing out the device context locks the bitmap itself, not just this Graphics.
  EXPECT_THROW(b.GetPixel(0, 0), InvalidOperationException);
  EXPECT_THROW(b.LockBits({0, 0, 1, 1}, ImageLockMode::ReadOnly, PixelFormat::Format32bppArgb),
               InvalidOperationException);
  EXPECT_THROW(g->Clear(Color::Red), InvalidOperationException);
  {
    // GDI painting through the bitmap's device context: alpha byte 0.
    auto gdi = Graphics::FromHdc(hdc);
    gdi->FillRectangle(kPaint, Rectangle{1, 1, 2, 1});
  }
  const std::uint8_t written[4] = {0x01, 0x02, 0x03, 0x04};
  // Offset 2 * 16 + 3 * 4 = 44 is pixel (3, 2), the last one. Its raw bytes must reach the bitmap
  // with their alpha intact.
  std::memcpy(hdc->bits + 2 * hdc->pitch + 3 * 4, written, 4);
  g->ReleaseHdc(hdc);

  EXPECT_EQ(b.GetPixel(1, 1), Color::FromArgb(0, kPaint));
  EXPECT_EQ(b.GetPixel(2, 1), Color::FromArgb(0, kPaint));
  EXPECT_EQ(b.GetPixel(0, 1), Color::White);
  EXPECT_EQ(b.GetPixel(3, 2).Packed(), 0x04030201u);

  // Disposing with the device context out gives the bitmap back.
  g->GetHdc();
  // Destroyed without ReleaseHdc; the destructor has to end the loan or the bitmap would stay
  // locked.
  g.reset();
  EXPECT_NO_THROW(b.GetPixel(0, 0));
}

TEST(GraphicsOnBitmap, LockedBitmapCannotBePaintedOrDrawn) {
  Bitmap b(4, 4), sprite(2, 2);
  auto g = Graphics::FromImage(b);
  BitmapData data = sprite.LockBits({0, 0, 2, 2}, ImageLockMode::ReadOnly, PixelFormat::Format32bppArgb);
  // Reading from a locked source is refused as well as painting on a locked target.
  EXPECT_THROW(g->DrawImage(sprite, 0, 0), InvalidOperationException);
  sprite.UnlockBits(data);

  data = b.LockBits({0, 0, 4, 4}, ImageLockMode::ReadWrite, PixelFormat::Format32bppArgb);
  EXPECT_THROW(g->FillRectangle(kPaint, Rectangle{0, 0, 1, 1}), InvalidOperationException);
  // A locked bitmap cannot get a new Graphics either, not just no painting through an old one.
  EXPECT_THROW(Graphics::FromImage(b), InvalidOperationException);
  b.UnlockBits(data);
}

TEST(GraphicsOnBitmap, GraphicsOutlivingItsBitmapStaysSafe) {
  auto b = std::make_unique<Bitmap>(8, 8);
  auto g = Graphics::FromImage(*b);
  // Destroys the bitmap first; the Graphics must share ownership of the pixels for the calls below
  // to be valid.
  b.reset();
  g->FillRectangle(kPaint, Rectangle{0, 0, 8, 8});
  // The pixels it kept alive hold what was painted.
  HDC hdc = g->GetHdc();
  std::uint32_t corner;
  std::memcpy(&corner, hdc->bits + 7 * hdc->pitch + 7 * 4, 4);
  // The alpha byte is FF here: painting on a bitmap's pixels keeps alpha, while a device context
  // would hold 0.
  EXPECT_EQ(corner, kPaint.Packed());
  g->ReleaseHdc(hdc);
  g->DrawString("still here", Font("DejaVu Sans", 8), Color::Black, PointF{0, 0});
}

TEST(GraphicsOnBitmap, LargeShapesPaintWithoutSeams) {
  Bitmap b(2500, 1100);
  auto g = Graphics::FromImage(b);
  g->FillEllipse(Color::White, Rectangle{0, 0, 2500, 1100});
  // One row and one column through the middle cross nearly the whole shape, so a gap or a
  // half-covered pixel where painted parts meet would be reported with its coordinate.
  for (int x = 60; x < 2440; ++x) ASSERT_EQ(b.GetPixel(x, 549), Color::White) << x;
  for (int y = 60; y < 1040; ++y) ASSERT_EQ(b.GetPixel(1249, y), Color::White) << y;
  EXPECT_EQ(b.GetPixel(0, 0), Color::Empty);
  EXPECT_EQ(b.GetPixel(2499, 1099), Color::Empty);
}
