/*
 * Paints shapes, images and text into a bitmap's store or a device context's memory, with view_
 * describing the pixels in both cases. A typical drawing call checks the object's state and the
 * coordinates, works out the bounds it can touch and passes a lambda to Paint. Paint runs that
 * lambda on transparent Cairo layers and composites them through a PaintTarget, while Clear goes
 * to the target directly. Between GetHdc and ReleaseHdc, painting and measuring are refused, and
 * Dispose ends use for good.
 */
#include "host/Graphics.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "host/Bitmap.h"
#include "host/BitmapStore.h"
#include "host/PaintTarget.h"
#include "host/TextLayout.h"
#include "base/lifetime/Exceptions.h"
#include "system/window/ScreenCapture.h"

namespace Orvane {

namespace {

// Lets unique_ptr release the Cairo object, also when an exception leaves Paint halfway.
struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const noexcept { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
struct ContextDeleter {
  void operator()(cairo_t* c) const noexcept { cairo_destroy(c); }
};
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

void CheckCoordinate(double value, const char* name) {
  // Written as a negated <= so that NaN, for which every such comparison is false, is refused
  // along with the infinities.
  if (!(std::fabs(value) <= Graphics::kCoordinateLimit))
    throw ArgumentOutOfRangeException(name, static_cast<float>(value),
                                      "Coordinates must be finite and within 4194304 pixels of the origin.");
}

// Size and position are each held to the limit, not their sum, so a far edge can lie at up to
// twice the limit.
void CheckRectangle(double x, double y, double width, double height, const char* name) {
  for (double v : {x, y, width, height}) CheckCoordinate(v, name);
}

void SetColor(cairo_t* cr, Color color) {
  cairo_set_source_rgba(cr, color.R() / 255.0, color.G() / 255.0, color.B() / 255.0, color.A() / 255.0);
}

// Lines are at least one pixel wide: a pen width of 0.25 strokes as 1.
double PenWidth(const Pen& pen) { return std::max(1.0, double{pen.Width()}); }

// Premultiplied copy of a bitmap's pixels, as Cairo reads them.
std::vector<std::uint32_t> Premultiplied(const BitmapStore& store) {
  std::vector<std::uint32_t> result(store.Pixels().size());
  std::transform(store.Pixels().begin(), store.Pixels().end(), result.begin(), [](std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    if (a == 255) return p;
    std::uint32_t out = a << 24;
    // Scales each colour byte by a / 255, with 127 added to round to nearest. For 0x80FF0000, a is
    // 128 and red becomes (255 * 128 + 127) / 255 = 128, giving 0x80800000.
    for (int shift = 0; shift < 24; shift += 8) out |= ((((p >> shift) & 0xFF) * a + 127) / 255) << shift;
    return out;
  });
  return result;
}

}  // namespace

Graphics::Graphics(std::shared_ptr<BitmapStore> image, HDC hdc, HDC__ view)
    : image_(std::move(image)), hdc_(hdc), view_(view) {}

Graphics::~Graphics() { Dispose(); }

std::unique_ptr<Graphics> Graphics::FromImage(Bitmap& image) {
  BitmapStore& store = *image.store_;
  store.CheckAvailable();
  // Describes the store's own memory, so painting changes the bitmap directly. The shared pointer
  // passed on below keeps that memory alive even if the Bitmap goes first.
  HDC__ view{reinterpret_cast<BYTE*>(store.Pixels().data()), store.Stride(), store.Width(), store.Height(), 32};
  return std::unique_ptr<Graphics>(new Graphics(image.store_, nullptr, view));
}

std::unique_ptr<Graphics> Graphics::FromHdc(HDC hdc) {
  if (!hdc) throw ArgumentNullException("hdc");
  // Copies the description, so later changes to the caller's struct are not seen here. The pixels
  // are not copied and must outlive this object's use of them.
  const HDC__ view = *hdc;
  if (view.bitsPerPixel != 32 && view.bitsPerPixel != 16)
    throw ArgumentException("A device context must have 32 or 16 bits per pixel.", "hdc");
  if (view.width < 0 || view.height < 0)
    throw ArgumentException("A device context's width and height cannot be negative.", "hdc");
  // A context without area may come without pixels, since Paint returns before touching any.
  if (view.width > 0 && view.height > 0) {
    if (!view.bits) throw ArgumentException("The device context has no pixels.", "hdc");
    // The pitch may be negative, so its size is compared, widened first because the absolute value
    // of INT32_MIN does not fit in 32 bits. A row of 100 pixels at 16 bits needs at least 200
    // bytes.
    if (std::llabs(std::int64_t{view.pitch}) < std::int64_t{view.width} * (view.bitsPerPixel / 8))
      throw ArgumentException("The device context's pitch is shorter than a row.", "hdc");
  }
  return std::unique_ptr<Graphics>(new Graphics(nullptr, hdc, view));
}

void Graphics::Dispose() noexcept {
  // The destructor calls this too, so a second call must do nothing.
  if (disposed_) return;
  // Must come before image_ is reset: the flag lives in the shared store, and the bitmap would
  // otherwise stay marked as in use after this object is gone.
  if (hdcOut_ && image_) image_->hdcOut = false;
  image_.reset();
  hdc_ = nullptr;
  view_ = {};
  hdcOut_ = false;
  disposed_ = true;
}

void Graphics::CheckUsable() const {
  if (disposed_) throw ObjectDisposedException("Graphics");
  if (hdcOut_) throw InvalidOperationException("Object is currently in use elsewhere.");
}

void Graphics::CheckPaintable() const {
  CheckUsable();
  // Asked on each call, because the store is shared and its state can change after this object was
  // created.
  if (image_) image_->CheckAvailable();
}

PaintTarget Graphics::Target() const {
  // The image is tested first, as a bitmap's view also has 32 bits per pixel and would otherwise
  // pass for a device context.
  const auto kind = image_                    ? PaintTarget::Kind::Bitmap
                    : view_.bitsPerPixel == 16 ? PaintTarget::Kind::DeviceContext16
                                               : PaintTarget::Kind::DeviceContext32;
  return PaintTarget(view_.bits, view_.pitch, view_.width, view_.height, kind);
}

HDC Graphics::GetHdc() {
  CheckUsable();
  if (image_) {
    // Checked before either flag is set, so an exception leaves both as they were.
    image_->CheckAvailable();
    image_->hdcOut = true;
  }
  hdcOut_ = true;
  // For a bitmap the handle points at this object's own view_, so it is valid only as long as this
  // Graphics; otherwise the caller gets back the handle given to FromHdc.
  return image_ ? &view_ : hdc_;
}

void Graphics::ReleaseHdc(HDC hdc) {
  if (disposed_) throw ObjectDisposedException("Graphics");
  // A second release of the same handle fails as well, since the first one cleared hdcOut_.
  if (!hdcOut_ || hdc != (image_ ? &view_ : hdc_))
    throw ArgumentException("The device context is not the one GetHdc returned.", "hdc");
  hdcOut_ = false;
  if (image_) image_->hdcOut = false;
}

// Draws one operation into transparent layers covering the given bounds
// (clipped to the target), then composites them onto the target. Layers are
// tiles of at most kTile x kTile pixels: that bounds the memory an operation
// takes and keeps within the sizes Cairo accepts.
template <class Draw>
void Graphics::Paint(double left, double top, double right, double bottom, Draw&& draw) {
  constexpr std::int32_t kTile = 1024;
  PaintTarget target = Target();
  const double width = target.Width(), height = target.Height();
  // Rounds outward to whole pixels and clamps while still in double, because casting an
  // out-of-range double to an integer is undefined. Bounds of -3.2 and 10.1 on a target 640 wide
  // give x0 = 0 and x1 = 11.
  const auto x0 = static_cast<std::int32_t>(std::clamp(std::floor(left), 0.0, width));
  const auto y0 = static_cast<std::int32_t>(std::clamp(std::floor(top), 0.0, height));
  const auto x1 = static_cast<std::int32_t>(std::clamp(std::ceil(right), 0.0, width));
  const auto y1 = static_cast<std::int32_t>(std::clamp(std::ceil(bottom), 0.0, height));
  if (x1 <= x0 || y1 <= y0) return;

  std::vector<std::uint32_t> layer;
  for (std::int32_t ty = y0; ty < y1; ty += std::min(kTile, y1 - ty)) {
    // The last step is only what remains, so a span of 2500 pixels becomes tiles of 1024, 1024 and
    // 452.
    for (std::int32_t tx = x0; tx < x1; tx += std::min(kTile, x1 - tx)) {
      const std::int32_t w = std::min(kTile, x1 - tx), h = std::min(kTile, y1 - ty);
      // Sets the whole reused buffer back to transparent, or a tile would still show the one
      // before it.
      layer.assign(std::size_t(w) * std::size_t(h), 0u);
      SurfacePtr surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(layer.data()),
                                                             CAIRO_FORMAT_ARGB32, w, h, w * 4));
      ContextPtr cr(cairo_create(surface.get()));
      // Lets draw use target coordinates on whichever tile it runs. It is called once per tile, so
      // it must paint the same thing each time.
      cairo_translate(cr.get(), -tx, -ty);
      cairo_set_antialias(cr.get(), target.Aliased() ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
      draw(cr.get());
      // A Cairo context keeps its first error, so one test here covers the calls made in draw and
      // a failed creation. Tiles composited before the failure stay on the target.
      if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        throw InvalidOperationException(std::string("Painting failed: ") +
                                        cairo_status_to_string(cairo_status(cr.get())));
      cr.reset();
      // Drawing must have reached the layer's memory before Composite reads it directly.
      cairo_surface_flush(surface.get());
      target.Composite(reinterpret_cast<const std::uint8_t*>(layer.data()), std::ptrdiff_t{w} * 4, tx, ty, w, h);
    }
  }
}

void Graphics::Clear(Color color) {
  CheckPaintable();
  Target().Clear(color);
}

void Graphics::FillRectangle(const SolidBrush& brush, Rectangle rect) {
  // Float holds whole numbers exactly up to 16777216, so integer coordinates within the limit
  // arrive unchanged.
  FillRectangle(brush, RectangleF{float(rect.X), float(rect.Y), float(rect.Width), float(rect.Height)});
}

void Graphics::FillRectangle(const SolidBrush& brush, RectangleF rect) {
  CheckPaintable();
  CheckRectangle(rect.X, rect.Y, rect.Width, rect.Height, "rect");
  // Comes after the coordinate check, so a NaN size throws rather than quietly painting nothing.
  if (rect.Width <= 0 || rect.Height <= 0) return;
  const double x = rect.X, y = rect.Y, w = rect.Width, h = rect.Height;
  Paint(x, y, x + w, y + h, [&](cairo_t* cr) {
    SetColor(cr, brush.Color());
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
  });
}

void Graphics::DrawRectangle(const Pen& pen, Rectangle rect) {
  CheckPaintable();
  CheckRectangle(rect.X, rect.Y, rect.Width, rect.Height, "rect");
  // Zero is allowed, unlike in FillRectangle, because an outline without width still has sides to
  // stroke.
  if (rect.Width < 0 || rect.Height < 0) return;
  // The half pixel puts the stroke on pixel centres. X 10 with Width 20 and a one-pixel pen
  // strokes at 10.5 and 30.5, painting columns 10 and 30, so the outline spans Width + 1 columns.
  const double x = rect.X + 0.5, y = rect.Y + 0.5, w = rect.Width, h = rect.Height;
  // Half the line lies outside the path, and one more pixel is spare; bounds that were too tight
  // would cut the stroke off.
  const double reach = PenWidth(pen) / 2 + 1;
  Paint(x - reach, y - reach, x + w + reach, y + h + reach, [&](cairo_t* cr) {
    SetColor(cr, pen.Color());
    cairo_set_line_width(cr, PenWidth(pen));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_rectangle(cr, x, y, w, h);
    cairo_stroke(cr);
  });
}

void Graphics::DrawLine(const Pen& pen, PointF from, PointF to) {
  CheckPaintable();
  for (float v : {from.X, from.Y, to.X, to.Y}) CheckCoordinate(v, "point");
  const double dx = double{to.X} - from.X, dy = double{to.Y} - from.Y;
  const double length = std::hypot(dx, dy);
  // Equal end points give no direction and would divide by zero below, so nothing is painted.
  if (length == 0) return;
  // Half a pixel past each end (and onto pixel centres) so that both end
  // pixels are painted.
  const double ux = dx / length * 0.5, uy = dy / length * 0.5;
  // From (2, 5) to (6, 5), ux is 0.5 and uy is 0, so the line runs from x = 2 to x = 7 at y = 5.5
  // and covers columns 2 to 6.
  const double ax = from.X + 0.5 - ux, ay = from.Y + 0.5 - uy, bx = to.X + 0.5 + ux, by = to.Y + 0.5 + uy;
  const double reach = PenWidth(pen) / 2 + 1;
  Paint(std::min(ax, bx) - reach, std::min(ay, by) - reach, std::max(ax, bx) + reach, std::max(ay, by) + reach,
        [&](cairo_t* cr) {
          SetColor(cr, pen.Color());
          cairo_set_line_width(cr, PenWidth(pen));
          // The ends are already extended above; a square cap would lengthen the line again by
          // half the pen's width.
          cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
          cairo_move_to(cr, ax, ay);
          cairo_line_to(cr, bx, by);
          cairo_stroke(cr);
        });
}

void Graphics::FillEllipse(const SolidBrush& brush, Rectangle rect) {
  FillEllipse(brush, RectangleF{float(rect.X), float(rect.Y), float(rect.Width), float(rect.Height)});
}

void Graphics::FillEllipse(const SolidBrush& brush, RectangleF rect) {
  CheckPaintable();
  CheckRectangle(rect.X, rect.Y, rect.Width, rect.Height, "rect");
  if (rect.Width <= 0 || rect.Height <= 0) return;
  const double x = rect.X, y = rect.Y, w = rect.Width, h = rect.Height;
  Paint(x, y, x + w, y + h, [&](cairo_t* cr) {
    SetColor(cr, brush.Color());
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    // The unit circle becomes the ellipse through this scale: a 40 by 20 rectangle gives radii 20
    // and 10.
    cairo_scale(cr, w / 2, h / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    // The path keeps its shape, as Cairo stores its points already transformed; only the
    // translation and scale are undone.
    cairo_restore(cr);
    cairo_fill(cr);
  });
}

void Graphics::DrawImage(const Bitmap& image, std::int32_t x, std::int32_t y) {
  DrawImage(image, Rectangle{x, y, image.Width(), image.Height()});
}

void Graphics::CopyFromScreen(Point upperLeftSource, Point upperLeftDestination, Orvane::Size blockRegionSize) {
  CheckPaintable();
  CheckRectangle(upperLeftSource.X, upperLeftSource.Y, blockRegionSize.Width, blockRegionSize.Height,
                 "blockRegionSize");
  if (blockRegionSize.Width <= 0 || blockRegionSize.Height <= 0) return;
  // The check above limits each term to 4194304 in magnitude, so these sums fit in 32 bits.
  const RECT area{upperLeftSource.X, upperLeftSource.Y, upperLeftSource.X + blockRegionSize.Width,
                  upperLeftSource.Y + blockRegionSize.Height};
  const System::Window::CapturedImage shot = System::Window::ScreenCapture::Screen(area);
  Bitmap block(shot.width, shot.height);
  BitmapData data = block.LockBits(Rectangle{0, 0, shot.width, shot.height}, ImageLockMode::WriteOnly,
                                   PixelFormat::Format32bppArgb);
  for (int y = 0; y < shot.height; ++y)
    std::memcpy(data.Scan0 + static_cast<std::ptrdiff_t>(y) * data.Stride,
                shot.argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(shot.width),
                static_cast<std::size_t>(shot.width) * 4);
  // Ends the write access before DrawImage reads the block.
  block.UnlockBits(data);
  DrawImage(block, upperLeftDestination.X, upperLeftDestination.Y);
}

void Graphics::DrawImage(const Bitmap& image, Rectangle destRect) {
  CheckPaintable();
  const BitmapStore& source = *image.store_;
  source.CheckAvailable();
  CheckRectangle(destRect.X, destRect.Y, destRect.Width, destRect.Height, "destRect");
  if (destRect.Width <= 0 || destRect.Height <= 0) return;

  // A full copy taken before any painting, so an image drawn onto itself is read as it was at the
  // start. It is declared before picture, which borrows its memory, and so is destroyed after it.
  std::vector<std::uint32_t> pixels = Premultiplied(source);
  SurfacePtr picture(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                         CAIRO_FORMAT_ARGB32, source.Width(), source.Height(),
                                                         source.Stride()));
  const double x = destRect.X, y = destRect.Y;
  Paint(x, y, x + destRect.Width, y + destRect.Height, [&](cairo_t* cr) {
    cairo_translate(cr, x, y);
    // From here on, units are source pixels: a source 50 wide in a destRect 200 wide is scaled by
    // 4, and the rectangle below has the source's size.
    cairo_scale(cr, static_cast<double>(destRect.Width) / source.Width(), static_cast<double>(destRect.Height) / source.Height());
    cairo_set_source_surface(cr, picture.get(), 0, 0);
    // Edge pixels are stretched rather than faded into transparency.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_rectangle(cr, 0, 0, source.Width(), source.Height());
    cairo_fill(cr);
  });
}

void Graphics::DrawString(const std::string& s, const Font& font, const SolidBrush& brush, PointF point) {
  // A zero width means no wrapping and no side limits, and a zero height means no limit above or
  // below.
  DrawString(s, font, brush, RectangleF{point.X, point.Y, 0, 0});
}

void Graphics::DrawString(const std::string& s, const Font& font, const SolidBrush& brush,
                          RectangleF layoutRectangle) {
  CheckPaintable();
  const RectangleF& box = layoutRectangle;
  CheckRectangle(box.X, box.Y, box.Width, box.Height, "layoutRectangle");
  // The layout gets the same setting that Paint uses for its layers, and MeasureString passes it
  // too, so measured and drawn text agree.
  const bool aliased = Target().Aliased();
  TextLayout text(font, s, aliased);
  if (box.Width > 0) text.WrapAt(box.Width);

  // The ink and the layout box, a pixel wider for rounding.
  const PangoRectangle ink = text.InkExtents(), logical = text.LogicalExtents();
  double left = box.X + std::min(ink.x, logical.x) - 1.0;
  double top = box.Y + std::min(ink.y, logical.y) - 1.0;
  double right = box.X + std::max(ink.x + ink.width, logical.x + logical.width) + 1.0;
  double bottom = box.Y + std::max(ink.y + ink.height, logical.y + logical.height) + 1.0;
  // Each axis is limited on its own: a box at X 10 with Width 100 keeps the text within 10 to 110,
  // even where a long word runs past it.
  if (box.Width > 0) left = std::max(left, double{box.X}), right = std::min(right, double{box.X} + box.Width);
  if (box.Height > 0) top = std::max(top, double{box.Y}), bottom = std::min(bottom, double{box.Y} + box.Height);
  Paint(left, top, right, bottom, [&](cairo_t* cr) {
    // Paint widens the bounds to whole pixels, so this clip is what holds the text to a box with
    // fractional edges.
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_clip(cr);
    SetColor(cr, brush.Color());
    // The layout's top left corner goes to the box's corner, not to left and top, which may have
    // been moved to take in the ink.
    cairo_move_to(cr, box.X, box.Y);
    pango_cairo_show_layout(cr, text.Layout());
  });
}

SizeF Graphics::MeasureString(const std::string& s, const Font& font) const {
  // Measuring touches no pixels, so the store's availability is not checked.
  CheckUsable();
  const TextLayout text(font, s, Target().Aliased());
  // The logical size rather than the ink, so spaces and the full line height count; no wrap width
  // is set.
  const PangoRectangle logical = text.LogicalExtents();
  return {static_cast<float>(logical.width), static_cast<float>(logical.height)};
}

}  // namespace Orvane
