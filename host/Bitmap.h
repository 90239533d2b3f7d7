#pragma once
// A picture in memory: 32-bit pixels with straight alpha, loaded from a PNG,
// BMP, JPEG or GIF file or made blank at a size, and saved as PNG. A game
// hands bitmaps to the library, which reads them through LockBits; Graphics
// paints on them (Graphics::FromImage).
//
// While a lock is out (LockBits to UnlockBits) or a Graphics has the
// bitmap's device context out (GetHdc to ReleaseHdc), every other access to
// the pixels raises InvalidOperationException. A copy is a deep copy.
#include <cstdint>
#include <memory>
#include <string>

#include "base/Export.h"
#include "host/BitmapData.h"
#include "host/Color.h"
#include "host/Geometry.h"
#include "host/ImageLockMode.h"
#include "host/PixelFormat.h"

namespace Orvane {

class BitmapStore;

class ORVANE_API Bitmap {
 public:
  // Reads a PNG, BMP, JPEG or GIF file (the first frame), told apart by
  // its content. A missing file raises FileNotFoundException. A path that
  // is not a regular file (refused without blocking), a picture above 16384
  // pixels a side or 256 MiB of pixels (checked before anything is
  // allocated), a truncated or damaged file and any other format raise
  // ArgumentException naming the file and the reason.
  explicit Bitmap(const std::string& filename);
  // A bitmap of transparent black pixels; both sides must be positive.
  Bitmap(std::int32_t width, std::int32_t height);
  explicit Bitmap(Orvane::Size size) : Bitmap(size.Width, size.Height) {}

  Bitmap(const Bitmap& other);
  Bitmap& operator=(const Bitmap&) = delete;
  ~Bitmap();

  std::int32_t Width() const noexcept;
  std::int32_t Height() const noexcept;
  Orvane::Size Size() const noexcept { return {Width(), Height()}; }

  // Coordinates outside the bitmap raise ArgumentOutOfRangeException.
  Color GetPixel(std::int32_t x, std::int32_t y) const;
  void SetPixel(std::int32_t x, std::int32_t y, Color color);

  // Every pixel whose red, green and blue equal the colour's (alpha is not
  // compared) becomes transparent black, alpha 0.
  void MakeTransparent(Color transparentColor);

  // Locks a rectangle of the bitmap as Format32bppArgb: Scan0 points into
  // the bitmap's own pixels and Stride is the bitmap's row length, so
  // writes land directly (in every mode). One lock at a time; a rectangle
  // that is empty or leaves the bitmap raises ArgumentException.
  BitmapData LockBits(Rectangle rect, ImageLockMode flags, Orvane::PixelFormat format);
  // Ends the lock that LockBits returned; any other block raises
  // ArgumentException, and a bitmap without a lock InvalidOperationException.
  void UnlockBits(BitmapData& bitmapdata);

  // Writes the bitmap as a PNG file with its alpha; failure raises IOException.
  void Save(const std::string& filename) const;

 private:
  friend class Graphics;
  std::shared_ptr<BitmapStore> store_;
};

}  // namespace Orvane
