/*
 * Validates a bitmap's sides and total size before allocating its pixels as zeros, and refuses
 * access while either of the store's public flags is set.
 */
#include "host/BitmapStore.h"

#include <limits>

#include "base/lifetime/Exceptions.h"

namespace Orvane {

namespace {
std::int32_t CheckedSide(std::int32_t side, const char* name) {
  if (side <= 0) throw ArgumentException("A bitmap's width and height must be positive.", name);
  return side;
}
}  // namespace

// The sides are checked in the initialisers, before the size is computed. The 64-bit product
// matters: 16384 by 32768 needs 2147483648 bytes, one too many, and is refused.
BitmapStore::BitmapStore(std::int32_t width, std::int32_t height)
    : width_(CheckedSide(width, "width")), height_(CheckedSide(height, "height")) {
  // A lock addresses the block with a 32-bit stride and offset.
  if (std::int64_t{width} * 4 * height > std::numeric_limits<std::int32_t>::max())
    throw ArgumentException("A bitmap may hold at most 2 GiB of pixels.", "width");
  pixels_.assign(std::size_t(width) * std::size_t(height), 0u);
}

void BitmapStore::CheckAvailable() const {
  if (locked) throw InvalidOperationException("Bitmap region is already locked.");
  if (hdcOut) throw InvalidOperationException("Object is currently in use elsewhere.");
}

}  // namespace Orvane
