/*
 * Keeps a picture's pixels in a shared BitmapStore and guards the way to them. Pixel access,
 * copying, locking and saving ask the store's CheckAvailable before they touch pixels; the size
 * can be read at any time. LockBits marks the store as locked and hands out a pointer into it, and
 * UnlockBits must get that same pointer back before the pixels can be used again.
 */
#include "host/Bitmap.h"

#include "host/BitmapStore.h"
#include "host/ImageDecoder.h"
#include "host/ImageFile.h"
#include "host/PngEncoder.h"
#include "base/lifetime/Exceptions.h"

namespace Orvane {

namespace {

void CheckPixel(const BitmapStore& store, std::int32_t x, std::int32_t y) {
  if (x < 0 || x >= store.Width()) throw ArgumentOutOfRangeException("x", x, "Parameter must be positive and < Width.");
  if (y < 0 || y >= store.Height())
    throw ArgumentOutOfRangeException("y", y, "Parameter must be positive and < Height.");
}

}  // namespace

Bitmap::Bitmap(const std::string& filename) : store_(DecodeImage(ImageFile::Read(filename), filename)) {}

Bitmap::Bitmap(std::int32_t width, std::int32_t height) : store_(std::make_shared<BitmapStore>(width, height)) {}

// The copy gets a store of its own, and only the pixels are carried over, so it starts with no
// lock.
Bitmap::Bitmap(const Bitmap& other) {
  other.store_->CheckAvailable();
  store_ = std::make_shared<BitmapStore>(other.Width(), other.Height());
  store_->Pixels() = other.store_->Pixels();
}

Bitmap::~Bitmap() = default;

std::int32_t Bitmap::Width() const noexcept { return store_->Width(); }
std::int32_t Bitmap::Height() const noexcept { return store_->Height(); }

Color Bitmap::GetPixel(std::int32_t x, std::int32_t y) const {
  CheckPixel(*store_, x, y);
  store_->CheckAvailable();
  return Color::FromArgb(static_cast<std::int32_t>(store_->Row(y)[x]));
}

void Bitmap::SetPixel(std::int32_t x, std::int32_t y, Color color) {
  CheckPixel(*store_, x, y);
  store_->CheckAvailable();
  store_->Row(y)[x] = color.Packed();
}

void Bitmap::MakeTransparent(Color transparentColor) {
  store_->CheckAvailable();
  // Alpha is masked off on both sides: with the key 0x00FF00FF, the pixels 0x80FF00FF and
  // 0xFFFF00FF both match.
  const std::uint32_t key = transparentColor.Packed() & 0x00FFFFFFu;
  for (std::uint32_t& pixel : store_->Pixels())
    if ((pixel & 0x00FFFFFFu) == key) pixel = 0;
}

BitmapData Bitmap::LockBits(Rectangle rect, ImageLockMode flags, Orvane::PixelFormat format) {
  store_->CheckAvailable();
  if (flags != ImageLockMode::ReadOnly && flags != ImageLockMode::WriteOnly && flags != ImageLockMode::ReadWrite)
    throw ArgumentException("Unknown lock mode.", "flags");
  if (format != Orvane::PixelFormat::Format32bppArgb)
    throw ArgumentException("Bitmaps lock as PixelFormat::Format32bppArgb only.", "format");
  if (rect.Width <= 0 || rect.Height <= 0 || rect.X < 0 || rect.Y < 0 || rect.Right() > Width() ||
      rect.Bottom() > Height())
    throw ArgumentException("The rectangle must be non-empty and lie inside the bitmap.", "rect");

  BitmapData data;
  // X counts whole pixels because Row returns 32-bit values. In a bitmap 10 wide, a rectangle at X
  // = 2 starts 8 bytes into its row, and the next row is 40 bytes on, whatever the rectangle's
  // width.
  data.Scan0 = reinterpret_cast<std::uint8_t*>(store_->Row(rect.Y) + rect.X);
  data.Stride = store_->Stride();
  data.Width = rect.Width;
  data.Height = rect.Height;
  data.PixelFormat = format;
  store_->locked = true;
  // Remembered as the identity of this lock, for UnlockBits to compare.
  store_->lockScan0 = data.Scan0;
  return data;
}

void Bitmap::UnlockBits(BitmapData& bitmapdata) {
  if (!store_->locked) throw InvalidOperationException("The bitmap is not locked.");
  // Only Scan0 is compared, and a mismatch leaves the lock in place.
  if (bitmapdata.Scan0 != store_->lockScan0)
    throw ArgumentException("The block is not this bitmap's lock.", "bitmapdata");
  store_->locked = false;
  store_->lockScan0 = nullptr;
}

void Bitmap::Save(const std::string& filename) const {
  if (filename.empty()) throw ArgumentException("The path is empty.", "filename");
  // C file functions stop at the first null, so "a\0b.png" would name the file "a".
  if (filename.find('\0') != std::string::npos)
    throw ArgumentException("The path contains a null character.", "filename");
  store_->CheckAvailable();
  EncodePng(*store_, filename);
}

}  // namespace Orvane
