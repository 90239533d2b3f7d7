#pragma once
// Painting on a Bitmap (FromImage) or on a device context (FromHdc): fills,
// outlines, lines, ellipses, pictures and text, drawn with Cairo and Pango.
//
// Coordinates are pixels. Fills cover the area they name: FillRectangle of
// (0, 0, 10, 10) paints exactly the pixels 0 to 9. Pens are centred on
// pixel centres, so a one-pixel pen through integer coordinates paints
// whole pixels, and a line paints both of its end pixels; DrawRectangle of
// (0, 0, 10, 10) outlines pixels 0 to 10.
//
// On a bitmap, shapes and text are antialiased and blend with the pixels'
// alpha. On a device context painting behaves as GDI does there: it is not
// antialiased (a pixel is painted when its centre lies inside the shape),
// a painted pixel takes the colour, blended over the old colour by the
// colour's alpha, with alpha byte 0 on a 32-bit surface (R5G6B5 on a 16-bit
// one), and every pixel it does not paint keeps all its bytes.
//
// Each operation is finished when it returns; nothing waits for a flush.
// After Dispose (or the destructor) every operation raises
// ObjectDisposedException, and a Graphics made FromHdc never touches the
// device context's memory again. Between GetHdc and ReleaseHdc the other
// operations raise InvalidOperationException.
#include <cstdint>
#include <memory>
#include <string>

#include "base/Export.h"
#include "host/Color.h"
#include "host/Font.h"
#include "host/Geometry.h"
#include "host/Pen.h"
#include "host/SolidBrush.h"
#include "base/Handles.h"

namespace Orvane {

class Bitmap;
class BitmapStore;
class PaintTarget;

class ORVANE_API Graphics {
 public:
  // Coordinates beyond this many pixels from the origin, or not finite,
  // raise ArgumentOutOfRangeException.
  static constexpr float kCoordinateLimit = 4194304.0f;

  // Paints on the bitmap's pixels; the Graphics keeps them alive.
  static std::unique_ptr<Graphics> FromImage(Bitmap& image);
  // Paints on the device context's pixels (32 or 16 bits per pixel). The
  // HDC itself is read here only; its memory is used until Dispose.
  static std::unique_ptr<Graphics> FromHdc(HDC hdc);

  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  void Dispose() noexcept;

  // The device context to paint on with other means: for FromHdc the one it
  // was made from; for FromImage a 32-bit one over the bitmap's own pixels
  // (bytes blue, green, red, alpha), which the bitmap keeps as written.
  HDC GetHdc();
  // Ends GetHdc; any other HDC raises ArgumentException. Does not touch the
  // device context's memory.
  void ReleaseHdc(HDC hdc);

  void Clear(Color color);
  void FillRectangle(const SolidBrush& brush, Rectangle rect);
  void FillRectangle(const SolidBrush& brush, RectangleF rect);
  void DrawRectangle(const Pen& pen, Rectangle rect);
  void DrawLine(const Pen& pen, PointF from, PointF to);
  void DrawLine(const Pen& pen, float x1, float y1, float x2, float y2) { DrawLine(pen, {x1, y1}, {x2, y2}); }
  void FillEllipse(const SolidBrush& brush, Rectangle rect);
  void FillEllipse(const SolidBrush& brush, RectangleF rect);
  // The picture at its own size with its top-left corner at (x, y).
  void DrawImage(const Bitmap& image, std::int32_t x, std::int32_t y);
  // The picture scaled (bilinear) to fill destRect.
  void DrawImage(const Bitmap& image, Rectangle destRect);
  // What the screen shows in the block at `upperLeftSource` (screen
  // coordinates), copied to `upperLeftDestination`: a screenshot.
  void CopyFromScreen(Point upperLeftSource, Point upperLeftDestination, Orvane::Size blockRegionSize);
  // One line per line break, the layout box's top-left corner at the point.
  void DrawString(const std::string& s, const Font& font, const SolidBrush& brush, PointF point);
  // Wrapped at the rectangle's width and clipped to the rectangle.
  void DrawString(const std::string& s, const Font& font, const SolidBrush& brush, RectangleF layoutRectangle);
  // The size of the text's layout box in pixels.
  SizeF MeasureString(const std::string& s, const Font& font) const;

 private:
  Graphics(std::shared_ptr<BitmapStore> image, HDC hdc, HDC__ view);

  void CheckUsable() const;
  // CheckUsable, and for a bitmap also that no lock or device context of the
  // bitmap's own is out.
  void CheckPaintable() const;
  PaintTarget Target() const;
  template <class Draw>
  void Paint(double left, double top, double right, double bottom, Draw&& draw);

  std::shared_ptr<BitmapStore> image_;  // FromImage
  HDC hdc_;                             // FromHdc: the caller's device context
  HDC__ view_;                          // the pixels painted on
  bool hdcOut_ = false;
  bool disposed_ = false;
};

}  // namespace Orvane
