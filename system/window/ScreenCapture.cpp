/*
 * Builds an image by starting from an opaque black canvas and copying in the window pixels that
 * fall inside the requested area. Both entry points work in screen coordinates and share CopyFrom,
 * which reads top-level windows' buffers, since child windows have none of their own. Client
 * copies from one such buffer even while the window is hidden; Screen layers the visible windows.
 */
#include "system/window/ScreenCapture.h"

#include <algorithm>
#include <stdexcept>

#include "system/window/Window.h"
#include "system/window/WindowRegistry.h"

namespace Orvane::System::Window {

namespace {

constexpr std::uint32_t kDesktop = 0xFF000000u;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

// A rectangle in screen coordinates, wide enough for client coordinates
// moved by a window's origin.
struct ScreenRect {
  std::int64_t left, top, right, bottom;
};

CapturedImage Blank(const RECT& area) {
  const std::int64_t w = std::int64_t{area.right} - area.left;
  const std::int64_t h = std::int64_t{area.bottom} - area.top;
  // Each side is bounded before the multiplication, so the product is at most 2^56; two sides near
  // 2^32 would overflow it.
  if (w <= 0 || h <= 0 || w > kMaxPixels || h > kMaxPixels || w * h > kMaxPixels)
    throw std::invalid_argument("capture area out of range");
  CapturedImage image;
  image.width = static_cast<int>(w);
  image.height = static_cast<int>(h);
  image.argb.assign(static_cast<std::size_t>(w * h), kDesktop);
  return image;
}

// Copies the part of `top`'s client pixels that lies inside `visible`
// (screen coordinates) into `image`, whose top-left is at `area`'s corner.
void CopyFrom(Window& top, const RECT& visible, const ScreenRect& area, CapturedImage& image) {
  ClientPixels pixels = top.Pixels();
  if (!pixels.bits) return;
  const POINT origin = top.ClientOrigin();
  // The limits intersect the visible part, the requested area and the buffer, which keeps the read
  // and write indices in range; an empty intersection runs no loop. With origin.x 100 and
  // area.left 110, screen column 110 reads row[10] and writes out[0].
  const std::int64_t left = std::max<std::int64_t>({visible.left, area.left, origin.x});
  const std::int64_t top_ = std::max<std::int64_t>({visible.top, area.top, origin.y});
  const std::int64_t right = std::min<std::int64_t>({visible.right, area.right, std::int64_t{origin.x} + pixels.width});
  const std::int64_t bottom =
      std::min<std::int64_t>({visible.bottom, area.bottom, std::int64_t{origin.y} + pixels.height});
  for (std::int64_t y = top_; y < bottom; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels.bits) +
                                                             (y - origin.y) * pixels.pitch);
    std::uint32_t* out = image.argb.data() + (y - area.top) * image.width;
    // The source's fourth byte is unused and may hold anything, so alpha is forced.
    for (std::int64_t x = left; x < right; ++x) out[x - area.left] = row[x - origin.x] | 0xFF000000u;
  }
}

}  // namespace

CapturedImage ScreenCapture::Client(Window& window, const RECT& area) {
  const POINT origin = window.ClientOrigin();
  const ScreenRect onScreen{std::int64_t{area.left} + origin.x, std::int64_t{area.top} + origin.y,
                            std::int64_t{area.right} + origin.x, std::int64_t{area.bottom} + origin.y};
  CapturedImage image = Blank(area);
  // TopLevel climbs past a closed child to a live top-level window, so the window's own state is
  // tested too.
  if (Window* top = window.TopLevel(); top && !window.IsClosed())
    CopyFrom(*top, window.ScreenArea(), onScreen, image);
  return image;
}

CapturedImage ScreenCapture::Screen(const RECT& area) {
  CapturedImage image = Blank(area);
  // Going from bottom to top lets a higher window overwrite those it covers.
  for (Window* window : WindowRegistry::Stack())
    if (window->IsVisible())
      CopyFrom(*window, window->VisibleScreenArea(), ScreenRect{area.left, area.top, area.right, area.bottom}, image);
  return image;
}

}  // namespace Orvane::System::Window
