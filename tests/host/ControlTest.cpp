// Child controls: their place in the form, screen coordinates, handles, and
// reading their pixels back into a bitmap.
#include <gtest/gtest.h>

#include "host/Bitmap.h"
#include "host/Form.h"
#include "system/window/Window.h"

namespace Orvane {
namespace {

// Fills the form's client area with a colour per pixel, as presented.
void PaintForm(Form& form) {
  System::Window::ClientPixels pixels = form.NativeWindow().Pixels();
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x)
      reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels.bits) + y * pixels.pitch)[x] =
          0x00000000u | static_cast<std::uint32_t>(x) << 16 | static_cast<std::uint32_t>(y) << 8 | 0x5Au;
  form.NativeWindow().Invalidate(RECT{0, 0, pixels.width, pixels.height});
}

Color Expected(int formX, int formY) {
  return Color::FromArgb(255, static_cast<std::uint8_t>(formX), static_cast<std::uint8_t>(formY), 0x5A);
}

TEST(ControlTest, AChildControlIsARectangleOfItsFormWithItsOwnHandle) {
  Form form("parent", {200, 150});
  form.SetLocation({50, 40});
  Control child(form, {30, 20, 60, 45});
  EXPECT_NE(child.Handle(), form.Handle());
  EXPECT_EQ(child.ClientRectangle(), (Rectangle{0, 0, 60, 45}));
  EXPECT_EQ(child.ClientSize(), (Size{60, 45}));
  EXPECT_EQ(child.Location(), (Point{30, 20}));
  EXPECT_EQ(child.PointToScreen({0, 0}), (Point{80, 60}));
  EXPECT_EQ(child.PointToScreen({-5, 7}), (Point{75, 67}));
  child.SetLocation({0, 0});
  EXPECT_EQ(child.PointToScreen({1, 1}), (Point{51, 41}));
  Control grandchild(child, {5, 5, 10, 10});
  EXPECT_EQ(grandchild.PointToScreen({0, 0}), (Point{55, 45}));

  const HWND handle = child.Handle();
  form.Close();
  EXPECT_EQ(System::Window::Window::FromHandle(handle), nullptr);
}

TEST(ControlTest, DrawToBitmapCopiesTheClientPixelsIntoTheTargetRectangle) {
  Form form("draw", {40, 30});
  PaintForm(form);
  Bitmap bitmap(50, 20);
  form.DrawToBitmap(bitmap, {5, 3, 40, 30});
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 50; ++x) {
      const bool covered = x >= 5 && x < 45 && y >= 3;
      const Color got = bitmap.GetPixel(x, y);
      const Color want = covered ? Expected(x - 5, y - 3) : Color::FromArgb(0);
      ASSERT_EQ(got.ToArgb(), want.ToArgb()) << x << "," << y;
    }
  }

  // A child control gives its own part of the form.
  Control child(form, {10, 12, 8, 6});
  Bitmap small(8, 6);
  child.DrawToBitmap(small, {0, 0, 8, 6});
  EXPECT_EQ(small.GetPixel(0, 0).ToArgb(), Expected(10, 12).ToArgb());
  EXPECT_EQ(small.GetPixel(7, 5).ToArgb(), Expected(17, 17).ToArgb());

  // A target partly off the bitmap is cut to it; one wholly off does nothing.
  Bitmap corner(4, 4);
  form.DrawToBitmap(corner, {-2, -1, 40, 30});
  EXPECT_EQ(corner.GetPixel(0, 0).ToArgb(), Expected(2, 1).ToArgb());
  form.DrawToBitmap(corner, {10, 10, 40, 30});
  EXPECT_EQ(corner.GetPixel(3, 3).ToArgb(), Expected(5, 4).ToArgb());
}

}  // namespace
}  // namespace Orvane
