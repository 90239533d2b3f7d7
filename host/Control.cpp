/*
 * Forwards a control's queries and changes to the native window it owns, translating between the
 * library's geometry types and POINT and RECT. Sums that could pass the 32-bit range are made in
 * 64 bits and then clamped or clipped. DrawToBitmap does the most work: it clips the target,
 * captures that part of the client area and copies it into the locked bitmap.
 */
#include "host/Control.h"

#include <algorithm>
#include <cstring>

#include "host/Bitmap.h"
#include "system/window/ScreenCapture.h"
#include "system/window/Window.h"

namespace Orvane {

namespace {

using System::Window::Window;

// Saturates instead of wrapping: 2147483647 + 10, summed in 64 bits, comes back as 2147483647.
std::int32_t Clamp32(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

RECT ToRect(const Rectangle& r) noexcept { return RECT{r.X, r.Y, Clamp32(r.Right()), Clamp32(r.Bottom())}; }

}  // namespace

Control::Control(std::unique_ptr<Window> window) : window_(std::move(window)) {}

Control::Control(Control& parent, const Rectangle& bounds)
    : window_(std::make_unique<Window>(*parent.window_, ToRect(bounds))) {}

Control::~Control() = default;

HWND Control::Handle() const noexcept { return window_->Handle(); }

Rectangle Control::ClientRectangle() const noexcept {
  return Rectangle{0, 0, window_->ClientWidth(), window_->ClientHeight()};
}

Size Control::ClientSize() const noexcept { return Orvane::Size{window_->ClientWidth(), window_->ClientHeight()}; }

void Control::SetClientSize(Orvane::Size size) { window_->SetClientSize(size.Width, size.Height); }

Point Control::Location() const {
  POINT p = window_->Location();
  return Point{p.x, p.y};
}

void Control::SetLocation(Point location) { window_->SetLocation(location.X, location.Y); }

Point Control::PointToScreen(Point client) const {
  POINT origin = window_->ClientOrigin();
  return Point{Clamp32(std::int64_t{origin.x} + client.X), Clamp32(std::int64_t{origin.y} + client.Y)};
}

void Control::DrawToBitmap(Bitmap& bitmap, const Rectangle& targetBounds) const {
  // The part of the target that both the bitmap and the client area cover.
  const std::int64_t left = std::max<std::int64_t>(targetBounds.X, 0);
  const std::int64_t top = std::max<std::int64_t>(targetBounds.Y, 0);
  // Edges are in bitmap coordinates. With targetBounds (-10, 0, 100, 50), a bitmap 60 wide and a
  // client area 200 wide, left is 0 and right is min(90, 60, 190) = 60.
  const std::int64_t right = std::min<std::int64_t>(
      {targetBounds.Right(), bitmap.Width(), std::int64_t{targetBounds.X} + window_->ClientWidth()});
  const std::int64_t bottom = std::min<std::int64_t>(
      {targetBounds.Bottom(), bitmap.Height(), std::int64_t{targetBounds.Y} + window_->ClientHeight()});
  // Also catches a target of zero or negative size, so neither the capture nor LockBits is asked
  // for an empty area.
  if (right <= left || bottom <= top) return;

  const auto width = static_cast<std::int32_t>(right - left);
  const auto height = static_cast<std::int32_t>(bottom - top);
  // Moves the clipped area back into client coordinates, so clipping neither shifts nor scales the
  // picture; in the example above, client columns 10 up to 70 are captured.
  const RECT source{static_cast<LONG>(left - targetBounds.X), static_cast<LONG>(top - targetBounds.Y),
                    static_cast<LONG>(right - targetBounds.X), static_cast<LONG>(bottom - targetBounds.Y)};
  System::Window::CapturedImage image = System::Window::ScreenCapture::Client(*window_, source);

  // Locked only after the capture, so an exception from the capture leaves the bitmap unlocked.
  BitmapData data = bitmap.LockBits(Rectangle{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), width, height},
                                    ImageLockMode::WriteOnly, PixelFormat::Format32bppArgb);
  // Goes row by row because the bitmap's Stride may differ from the captured rows, which are read
  // as packed, width * 4 bytes each.
  for (std::int32_t y = 0; y < height; ++y)
    std::memcpy(data.Scan0 + static_cast<std::ptrdiff_t>(y) * data.Stride,
                image.argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                static_cast<std::size_t>(width) * 4);
  bitmap.UnlockBits(data);
}

}  // namespace Orvane
