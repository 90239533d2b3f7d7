// Drawing: Fill, Paint, Render, RenderBatch and Blt, checked by their calls
// and by the pixels they leave, against values worked out here from the
// published meaning of the texture stages and blend factors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "testing/PlatformAccess.h"
#include "host/Bitmap.h"
#include "host/Graphics.h"
#include "orvane/graphics/GDITexture.h"
#include "orvane/graphics/Texture.h"
#include "testing/Instrumentation.h"
#include "system/com/ObjectBase.h"
#include "system/display/DisplayHardware.h"
#include "system/display/TraceText.h"
#include "tests/orvane/graphics/GraphicsTestSupport.h"

namespace Orvane::Testing {
namespace {

using System::Com::FaultPlan;
using System::Com::Trace;
using System::Display::DisplayHardware;
using System::Display::Hex;
using System::Display::Text;

// The corners run top left, top right, bottom left, bottom right, the order a two-triangle strip
// needs. Quad(10, 20, 8, 8) gives (10,20), (18,20), (10,28), (18,28); swapping left and right
// reverses the winding and the quad is culled.
std::vector<PointF> Quad(float x, float y, float w, float h) { return {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}; }

// Opaque texels that all differ: (x, y) is red 30x+5, green 25y+3, blue 7(x+y)+1.
Color Texel(int x, int y) {
  // The casts lose nothing for an 8 x 8 picture: the largest texel, (7, 7), is red 215, green 178,
  // blue 99.
  return Color::FromRgb(static_cast<std::uint8_t>(30 * x + 5), static_cast<std::uint8_t>(25 * y + 3),
                        static_cast<std::uint8_t>(7 * (x + y) + 1));
}

// The cast keeps the low eight bits after the shift, so Channel(0x00C864, 8) is 0xC8.
std::uint8_t Channel(std::uint32_t argb, int shift) { return static_cast<std::uint8_t>(argb >> shift); }

// a over b with weight w (0..1), per colour channel.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double w) {
  std::uint32_t out = 0;
  // Only shifts 0, 8 and 16 are visited, so the top byte of the result stays 0 and it can be
  // compared with what At returns.
  for (int shift = 0; shift < 24; shift += 8) {
    const double v = Channel(a, shift) * w + Channel(b, shift) * (1 - w);
    // Rounds to the nearest value: Mix(0x141414, 0, 200 / 255.0) has 20 * 200 / 255 = 15.69 per
    // channel and gives 0x101010.
    out |= static_cast<std::uint32_t>(std::lround(v)) << shift;
  }
  return out;
}

// Each test starts with an 8 x 8 texture of distinct texels, a black back buffer 0 and an open
// scene. No source is prepared yet, so a test that draws the texture must call PrepareSource
// itself.
class DrawingTest : public WindowedDeviceTest {
 protected:
  void SetUp() override {
    WindowedDeviceTest::SetUp();
    Bitmap picture(8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) picture.SetPixel(x, y, Texel(x, y));
    texture_ = device_->CreateTexture(picture, Color::Empty);
    // Tests rely on this black: a pixel that still reads 0 was not drawn on.
    device_->Fill(Color::Black);
    // Drawing happens inside a scene.
    device_->BeginScene();
  }
  std::uint32_t At(int x, int y) { return Rgb(PixelAt(BackBuffer(0), x, y)); }
  // The 3-D device the library draws with, from the ledger.
  static IDirect3DDevice7* LibraryDevice() {
    // Takes the first 3-D device in the ledger that is not yet released, or null when there is
    // none. The ledger hands out const pointers, and the cast is needed because a test changes
    // render states through the result. No reference is added, so the caller must not release it.
    for (const auto& r : System::Com::Ledger::Objects())
      if (r.className == kDirect3DDeviceClass && !r.released)
        return dynamic_cast<IDirect3DDevice7*>(const_cast<System::Com::ObjectBase*>(r.object));
    return nullptr;
  }

  std::shared_ptr<Texture> texture_;
};

TEST_F(DrawingTest, FillOnTheDestinationIsOneClear) {
  Trace::Clear();
  // Buffer 0 is already the destination, so no change of target or viewport may appear around the
  // clear.
  device_->Fill(chain_->at(0), Color::FromRgb(1, 2, 3));
  EXPECT_EQ(Trace::Methods(), (std::vector<std::string>{"IDirect3DDevice7::Clear"}));
  EXPECT_EQ(At(0, 0), 0x010203u);
  EXPECT_EQ(At(kWidth - 1, kHeight - 1), 0x010203u);
}

TEST_F(DrawingTest, FillOnAnotherTargetSwitchesBackEvenWhenTheClearFails) {
  auto other = device_->CreateRenderTarget(10, 10);
  Trace::Clear();
  device_->Fill(other, Color::Lime);
  // Five calls are expected: target, viewport, clear, target back, viewport back. The third entry
  // is taken from the recording itself, so the arguments of the clear are left open here and the
  // pixels below show its effect.
  const auto switched = CallsTo("IDirect3DDevice7::");
  EXPECT_EQ(switched, (std::vector<std::string>{SetRenderTargetCall(Text(PlatformAccess::Surface(*other))), SetViewportCall(10, 10),
                                                switched.at(2), SetRenderTargetCall(Text(PlatformAccess::Surface(BackBuffer(0)))),
                                                SetViewportCall(kWidth, kHeight)}));
  EXPECT_EQ(Rgb(PixelAt(*other, 9, 9)), 0x00FF00u);
  // Buffer 0 keeps the black from SetUp, so the lime went to the other target alone.
  EXPECT_EQ(At(0, 0), 0u);

  // Planted after the successful Fill, so it is the clear of the next Fill that fails, when the
  // target has already been switched.
  FaultPlan::Fail("IDirect3DDevice7::Clear", 1, D3DERR_INVALIDCURRENTVIEWPORT);
  Trace::Clear();
  try {
    device_->Fill(other, Color::Red);
    FAIL() << "the clear did not fail";
  } catch (const StatusException& e) {
    EXPECT_EQ(e.ErrorCode(), D3DERR_INVALIDCURRENTVIEWPORT);
  }
  EXPECT_EQ(CallsTo("IDirect3DDevice7::SetRenderTarget").back(), SetRenderTargetCall(Text(PlatformAccess::Surface(BackBuffer(0)))));
  // The destination is back, with its whole viewport: Fill(c) clears back
  // buffer 0 also beyond the other target's 10 x 10.
  device_->Fill(Color::Blue);
  // (10, 10) is the first pixel diagonally outside a 10 x 10 viewport; it would stay black if the
  // small viewport were still set.
  EXPECT_EQ(At(10, 10), 0x0000FFu);
  EXPECT_EQ(At(kWidth - 1, kHeight - 1), 0x0000FFu);
  // Still lime: neither the failed red clear nor the later blue one reached the other target.
  EXPECT_EQ(Rgb(PixelAt(*other, 0, 0)), 0x00FF00u);
  EXPECT_THROW(device_->Fill(nullptr, Color::Red), ArgumentNullException);
}

TEST_F(DrawingTest, PaintCoversTheWholeDestinationOrTheGivenCorners) {
  // Null in place of the points stands for the whole destination, checked at two opposite corners.
  device_->Paint(nullptr, Color::FromRgb(9, 8, 7));
  EXPECT_EQ(At(0, 0), 0x090807u);
  EXPECT_EQ(At(kWidth - 1, kHeight - 1), 0x090807u);

  // Five points: the fifth is ignored.
  device_->Fill(Color::Black);
  auto five = Quad(10, 10, 6, 6);
  five.push_back({60, 40});
  device_->Paint(five, Color::White);
  // The quad runs from 10 to 16 with the far edges outside, so pixel 15 is the last one painted
  // and pixel 16 stays black.
  EXPECT_EQ(At(10, 10), 0xFFFFFFu);
  EXPECT_EQ(At(15, 15), 0xFFFFFFu);
  EXPECT_EQ(At(16, 16), 0u);
  EXPECT_EQ(At(50, 40), 0u);

  // Three points: one triangle, the top-left half.
  device_->Fill(Color::Black);
  const PointF three[] = {{0, 0}, {20, 0}, {0, 20}};
  device_->Paint(three, Color::White);
  // The slanted edge is the line x + y = 20: (2, 2) sums to 4 and lies inside, (17, 17) sums to 34
  // and lies outside.
  EXPECT_EQ(At(2, 2), 0xFFFFFFu);
  EXPECT_EQ(At(17, 17), 0u);

  // Two points still make the call, with two vertices; its status is the device's.
  Trace::Clear();
  const PointF two[] = {{0, 0}, {20, 0}};
  // Two vertices make no triangle, so the test accepts either a success or a failing status and
  // checks only that the call went out.
  try {
    device_->Paint(two, Color::White);
  } catch (const StatusException&) {
  }
  EXPECT_EQ(CallsTo("IDirect3DDevice7::DrawPrimitive"),
            (std::vector<std::string>{DrawPrimitiveCall(D3DPT_TRIANGLESTRIP, 2)}));
}

TEST_F(DrawingTest, PaintInMonotoneModeDrawsTheGreyOfTheColour) {
  device_->SetMonotoneMode(true);
  if (!MonotoneSupported()) GTEST_SKIP() << "the device has no monotone block";
  // (10 + 20 + 32) / 3 is 20 with the remainder dropped; rounded it would be 21.
  const Color colour = Color::FromArgb(200, 10, 20, 32);
  device_->Paint(nullptr, colour);
  // The paint is blended by its alpha over black: 20 * 200 / 255 is 15.69, so each channel should
  // be near 16. The blend hides small errors in the grey, which is why the exact checks follow.
  const std::uint32_t expected = Mix(0x141414u, 0, 200 / 255.0);
  EXPECT_TRUE(NearRgb(At(5, 5), expected, 1)) << Hex(At(5, 5)) << " vs " << Hex(expected);

  // The vertex colour itself, shown exactly by the device the library drew
  // on: unblended, its red, green and blue; then white scaled by its alpha.
  IDirect3DDevice7* d3d = LibraryDevice();
  ASSERT_TRUE(d3d);
  // With blending off the source colour is stored as it is, so the grey can be compared without a
  // tolerance. This works only as long as Paint leaves the blend states as it finds them.
  ASSERT_EQ(d3d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE), D3D_OK);
  device_->Paint(nullptr, colour);
  EXPECT_EQ(At(5, 5), 0x141414u);
  device_->Fill(Color::White);
  ASSERT_EQ(d3d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE), D3D_OK);
  // These factors drop the source colour and scale the destination by the source alpha. On white
  // that leaves 255 * 200 / 255 = 200, or 0xC8 in each channel, which makes the alpha itself
  // visible.
  ASSERT_EQ(d3d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO), D3D_OK);
  ASSERT_EQ(d3d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCALPHA), D3D_OK);
  device_->Paint(nullptr, colour);
  EXPECT_EQ(At(5, 5), 0xC8C8C8u) << "alpha 200 kept";
}

TEST_F(DrawingTest, PaintWhileASourceIsPreparedIsRefused) {
  device_->PrepareSource(texture_);
  // Cleared after PrepareSource, so the empty trace at the end proves that Paint refuses before it
  // reaches the device.
  Trace::Clear();
  try {
    device_->Paint(nullptr, Color::White);
    FAIL() << "Paint was accepted";
  } catch (const InvalidOperationException& e) {
    // The message text is compared in full, so rewording it in the library breaks this test.
    EXPECT_STREQ(e.what(), "Another source still used.");
  }
  EXPECT_TRUE(Trace::Calls().empty());
}

TEST_F(DrawingTest, AnUnrotatedSpriteAtIntegerCornersCopiesItsTexelsExactly) {
  device_->PrepareSource(texture_);
  // Points after the fourth are ignored.
  auto six = Quad(10, 20, 8, 8);
  six.insert(six.end(), {{60, 0}, {60, 40}});
  // An empty source rectangle selects the whole texture, the white mask multiplies by one and the
  // empty light adds nothing, so the texels must come through unchanged.
  device_->Render(six, Rectangle::Empty, Color::White, Color::Empty);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(At(10 + x, 20 + y), Rgb(Texel(x, y).Packed())) << x << "," << y;
  EXPECT_EQ(At(9, 20), 0u);
  // The quad ends at x = 18 with that edge outside, so column 18 is the first one that must stay
  // black, here in the quad's last row.
  EXPECT_EQ(At(18, 27), 0u);
  EXPECT_EQ(At(40, 20), 0u);
}

TEST_F(DrawingTest, ASourceRectangleSelectsItsTexels) {
  device_->PrepareSource(texture_);
  // Texels (4, 2) to (7, 5), drawn at their own size.
  device_->Render(Quad(0, 0, 4, 4), Rectangle{4, 2, 4, 4}, Color::White, Color::Empty);
  // Neighbouring columns differ by 30 in red and neighbouring rows by 25 in green, so a selection
  // that is off by one texel cannot pass.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(At(x, y), Rgb(Texel(4 + x, 2 + y).Packed())) << x << "," << y;
}

TEST_F(DrawingTest, TheMaskTintsAndTheLightBrightens) {
  const Color mask = Color::FromRgb(255, 128, 64);
  // The light's alpha is 0 and yet its colour is expected in full. Blue 250 is chosen to run into
  // the upper limit.
  const Color light = Color::FromArgb(0, 40, 0, 250);
  device_->PrepareSource(texture_);
  device_->Render(Quad(0, 0, 8, 8), Rectangle::Empty, mask, light);
  for (int y = 0; y < 8; y += 3)
    for (int x = 0; x < 8; x += 3) {
      const Color t = Texel(x, y);
      auto channel = [](int texel, int m, int l) {
        // Multiply by the mask, then add the light and stop at 255. Texel (3, 3) is 95, 78, 43:
        // red 95 + 40 = 135, green 78 * 128 / 255 = 39, blue 11 + 250 = 261, cut to 255. The
        // literal is a long because std::min needs both arguments of the type that lround returns.
        return static_cast<std::uint32_t>(std::min(255L, std::lround(texel * m / 255.0) + l));
      };
      const std::uint32_t expected = channel(t.R(), mask.R(), light.R()) << 16 |
                                     channel(t.G(), mask.G(), light.G()) << 8 | channel(t.B(), mask.B(), light.B());
      EXPECT_TRUE(NearRgb(At(x, y), expected, 1)) << x << "," << y << ": " << Hex(At(x, y)) << " vs " << Hex(expected);
    }
}

TEST_F(DrawingTest, TheAlphaOverloadFadesOverWhatIsThere) {
  device_->Fill(Color::FromRgb(0, 200, 100));
  device_->PrepareSource(texture_);
  // A single byte in place of mask and light is the opacity. 0xAA is 170, and 170 / 255 is two
  // thirds.
  device_->Render(Quad(0, 0, 8, 8), Rectangle::Empty, static_cast<std::uint8_t>(0xAA));
  // Steps of 7 visit the four corner texels. At (0, 0) the texel 5, 3, 1 over 0, 200, 100 gives 3,
  // 69, 34.
  for (int y = 0; y < 8; y += 7)
    for (int x = 0; x < 8; x += 7) {
      const std::uint32_t expected = Mix(Rgb(Texel(x, y).Packed()), 0x00C864u, 0xAA / 255.0);
      EXPECT_TRUE(NearRgb(At(x, y), expected, 1)) << x << "," << y << ": " << Hex(At(x, y)) << " vs " << Hex(expected);
    }
}

TEST_F(DrawingTest, MonotoneModeDrawsTexturesInGrey) {
  device_->PrepareSource(texture_);
  // The mode is switched on after the source was prepared, so it has to take effect on a source
  // already in place.
  device_->SetMonotoneMode(true);
  if (!MonotoneSupported()) GTEST_SKIP() << "the device has no monotone block";
  device_->Render(Quad(0, 0, 8, 8), Rectangle::Empty, Color::White, Color::Empty);
  // Stage 0: texel * f + vertex alpha * (1 - f), f = 0x80 / 255.
  // Stage 1: 4 * sum((c - 1/2) * (0xAA / 255 - 1/2)), clamped, in every channel.
  const double f = 0x80 / 255.0;
  const double factor = 0xAA / 255.0 - 0.5;
  for (int y = 0; y < 8; y += 2)
    for (int x = 0; x < 8; x += 2) {
      const Color t = Texel(x, y);
      double sum = 0;
      // The 1.0 is the vertex alpha, which comes from the opaque white mask.
      for (int c : {t.R(), t.G(), t.B()}) sum += (c / 255.0 * f + 1.0 * (1 - f) - 0.5) * factor;
      // Texel (6, 6) is 185, 153, 85: the sum times 4 is about 0.551, which gives grey 141. The
      // clamp matters because the sum can leave the range 0 to 1 for other inputs.
      const auto grey = static_cast<std::uint32_t>(std::lround(std::clamp(4 * sum, 0.0, 1.0) * 255));
      const std::uint32_t expected = grey << 16 | grey << 8 | grey;
      EXPECT_TRUE(NearRgb(At(x, y), expected, 2)) << x << "," << y << ": " << Hex(At(x, y)) << " vs " << Hex(expected);
    }
}

TEST_F(DrawingTest, MirroredCornersAreCulled) {
  device_->PrepareSource(texture_);
  // Left and right are exchanged in both rows, which turns the two triangles counterclockwise on
  // the screen. The black from SetUp must therefore survive over the whole quad.
  const std::vector<PointF> mirrored = {{8, 0}, {0, 0}, {8, 8}, {0, 8}};
  device_->Render(mirrored, Rectangle::Empty, Color::White, Color::Empty);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(At(x, y), 0u);
}

TEST_F(DrawingTest, ABatchDrawsAllItsQuadsInOneCall) {
  device_->PrepareSource(texture_);
  auto points = Quad(0, 0, 8, 8);
  const auto second = Quad(30, 20, 8, 8);
  points.insert(points.end(), second.begin(), second.end());
  Trace::Clear();
  device_->RenderBatch(points, Rectangle::Empty, Color::White, Color::Empty);
  const auto draws = CallsTo("IDirect3DDevice7::DrawPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  // A list rather than a strip, since a strip would join the two quads with extra triangles. Each
  // quad becomes two triangles of three vertices, so two quads make 12.
  EXPECT_EQ(draws[0], DrawPrimitiveCall(D3DPT_TRIANGLELIST, 12));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      ASSERT_EQ(At(x, y), Rgb(Texel(x, y).Packed()));
      ASSERT_EQ(At(30 + x, 20 + y), Rgb(Texel(x, y).Packed()));
    }

  Trace::Clear();
  // No points is a valid batch, as zero is a multiple of four: the call is still made, with zero
  // vertices.
  device_->RenderBatch(std::vector<PointF>{}, Rectangle::Empty, static_cast<std::uint8_t>(255));
  EXPECT_EQ(CallsTo("IDirect3DDevice7::DrawPrimitive"),
            (std::vector<std::string>{DrawPrimitiveCall(D3DPT_TRIANGLELIST, 0)}));
}

TEST_F(DrawingTest, QuadsWithoutASourceOrWithTooFewPointsDrawNothing) {
  // Four points suit both methods, so the missing source is the only reason for the refusals that
  // follow.
  const auto four = Quad(0, 0, 4, 4);
  Trace::Clear();
  EXPECT_THROW(device_->Render(four, Rectangle::Empty, Color::White, Color::Empty), InvalidOperationException);
  EXPECT_THROW(device_->RenderBatch(four, Rectangle::Empty, Color::White, Color::Empty), InvalidOperationException);
  device_->PrepareSource(texture_);
  Trace::Clear();
  // Render needs at least four points.
  for (std::size_t n : {0u, 1u, 3u}) {
    const std::vector<PointF> points(n);
    EXPECT_THROW(device_->Render(points, Rectangle::Empty, Color::White, Color::Empty), ArgumentException) << n;
  }
  // RenderBatch needs a multiple of four, so 5 and 7 are refused here although Render would take
  // them. Zero is left out because an empty batch is accepted.
  for (std::size_t n : {1u, 3u, 5u, 7u}) {
    const std::vector<PointF> points(n);
    EXPECT_THROW(device_->RenderBatch(points, Rectangle::Empty, Color::White, Color::Empty), ArgumentException) << n;
  }
  EXPECT_TRUE(Trace::Calls().empty());
}

TEST_F(DrawingTest, AGDITextureShowsItsPaintingWithTheMasksAlpha) {
  auto gdi = device_->CreateGDITexture(8, 8);
  auto g = gdi->GetGraphics();
  // Paints the left four of eight columns, which get alpha 0; the right four keep the alpha FF
  // they were created with.
  g->FillRectangle(Color::FromRgb(250, 10, 10), Rectangle{0, 0, 4, 8});
  gdi->ReleaseGraphics(*g);
  device_->Fill(Color::FromRgb(0, 0, 200));
  device_->PrepareSource(gdi);
  device_->Render(Quad(0, 0, 8, 8), Rectangle::Empty, Color::FromArgb(128, 255, 255, 255), Color::Empty);
  device_->UnprepareSource();
  // Painted texels (alpha 0) weigh the mask's alpha; cleared ones nothing.
  const std::uint32_t painted = Mix(0xFA0A0Au, 0x0000C8u, 128 / 255.0);
  EXPECT_TRUE(NearRgb(At(1, 3), painted, 1)) << Hex(At(1, 3)) << " vs " << Hex(painted);
  // Exact, because a weight of zero leaves the background as it was.
  EXPECT_EQ(At(6, 3), 0x0000C8u);
}

TEST_F(DrawingTest, BltCopiesWholeSurfacesScaledAndWaitsOnlyForABusyScreen) {
  auto small = device_->CreateRenderTarget(4, 4);
  device_->Fill(small, Color::FromRgb(7, 77, 177));
  Trace::Clear();
  // Empty rectangles are replaced by the full extents, so the call must show 64 x 48 as
  // destination and 4 x 4 as source. Neither surface is the screen's and the screen is idle, so
  // the flag is the one that does not wait.
  device_->Blt(chain_->at(0), Rectangle::Empty, small, Rectangle::Empty);
  EXPECT_EQ(CallsTo("IDirectDrawSurface7::Blt"),
            (std::vector<std::string>{"IDirectDrawSurface7::Blt(dest=(0,0,64,48) src=" + Text(PlatformAccess::Surface(*small)) +
                                      " srcRect=(0,0,4,4) flags=" + Hex(DDBLT_DONOTWAIT) + ")"}));
  EXPECT_EQ(At(0, 0), 0x074DB1u);
  EXPECT_EQ(At(kWidth - 1, kHeight - 1), 0x074DB1u);

  DisplayHardware::SetPrimaryBusy(true);
  Trace::Clear();
  // The library takes x, y, width and height while the blitter takes edges, so {1, 1, 2, 2} must
  // arrive as (1,1,3,3).
  device_->Blt(small, Rectangle{1, 1, 2, 2}, chain_->at(0), Rectangle{0, 0, 10, 10});
  // A point as destination leaves no room for scaling, and this overload goes through BltFast,
  // which has wait flags of its own.
  device_->Blt(small, Point{1, 2}, chain_->at(0), Rectangle{0, 0, 2, 2});
  DisplayHardware::SetPrimaryBusy(false);
  device_->Blt(small, Point{0, 0}, chain_->at(0), Rectangle{0, 0, 4, 4});
  // The name is matched as a prefix, so the BltFast calls are collected here too, in the order
  // they were made.
  const auto blts = CallsTo("IDirectDrawSurface7::Blt");
  ASSERT_EQ(blts.size(), 3u);
  EXPECT_NE(blts[0].find("dest=(1,1,3,3)"), std::string::npos) << blts[0];
  EXPECT_NE(blts[0].find("flags=" + Hex(DDBLT_WAIT)), std::string::npos) << blts[0];
  EXPECT_EQ(blts[1], "IDirectDrawSurface7::BltFast(x=1 y=2 src=" + Text(PlatformAccess::Surface(BackBuffer(0))) +
                         " srcRect=(0,0,2,2) flags=" + Hex(DDBLTFAST_WAIT) + ")");
  EXPECT_NE(blts[2].find("flags=" + Hex(DDBLTFAST_DONOTWAIT)), std::string::npos) << blts[2];
}

TEST_F(DrawingTest, BltRefusesNullAndDisposedSurfacesAndPassesOnBadRectangles) {
  auto small = device_->CreateRenderTarget(4, 4);
  EXPECT_THROW(device_->Blt(nullptr, Rectangle::Empty, small, Rectangle::Empty), ArgumentNullException);
  EXPECT_THROW(device_->Blt(small, Point{}, nullptr, Rectangle::Empty), ArgumentNullException);
  // Edges past the 32-bit range reach the blitter, which refuses them.
  const Rectangle huge{std::numeric_limits<std::int32_t>::max() - 1, 0, 10, 4};
  EXPECT_THROW(device_->Blt(small, huge, chain_->at(0), Rectangle::Empty), StatusException);
  EXPECT_THROW(device_->Blt(small, Rectangle::Empty, chain_->at(0), huge), StatusException);
  small->Dispose();
  // The disposed surface is tried first as the source and then as the destination.
  EXPECT_THROW(device_->Blt(chain_->at(0), Rectangle::Empty, small, Rectangle::Empty), ObjectDisposedException);
  EXPECT_THROW(device_->Blt(small, Point{}, chain_->at(0), Rectangle::Empty), ObjectDisposedException);
}

TEST_F(DrawingTest, ADisposedDeviceDrawsNothing) {
  // Made before Dispose, because the device must still be alive to create it.
  std::shared_ptr<GraphicObject> target = device_->CreateRenderTarget(2, 2);
  device_->Dispose();
  Trace::Clear();
  EXPECT_THROW(device_->Fill(Color::Red), ObjectDisposedException);
  EXPECT_THROW(device_->Paint(nullptr, Color::Red), ObjectDisposedException);
  // No source is prepared either, so this exception also fixes the order of the checks: disposal
  // comes before the missing source.
  EXPECT_THROW(device_->Render(Quad(0, 0, 1, 1), Rectangle::Empty, 255), ObjectDisposedException);
  EXPECT_THROW(device_->RenderBatch(Quad(0, 0, 1, 1), Rectangle::Empty, 255), ObjectDisposedException);
  EXPECT_THROW(device_->Blt(target, Rectangle::Empty, target, Rectangle::Empty), ObjectDisposedException);
  EXPECT_TRUE(Trace::Calls().empty());
}

}  // namespace
}  // namespace Orvane::Testing
