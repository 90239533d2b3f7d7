/*
 * Holds the size checks and the error shared by the decoders. AllocateChecked runs CheckSize
 * first, which leaves through Fail when a bound is broken, so a refused size never reaches the
 * allocation.
 */
#include "host/ImageLimits.h"

#include "host/BitmapStore.h"
#include "base/lifetime/Exceptions.h"

namespace Orvane::ImageLimits {

void Fail(const std::string& name, const std::string& reason) {
  throw ArgumentException("Cannot read the picture " + name + ": " + reason + ".", "filename");
}

void CheckSize(const std::string& name, std::int64_t width, std::int64_t height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width <= 0 || height <= 0) Fail(name, "its header gives an empty size (" + size + ")");
  if (width > kMaxSide || height > kMaxSide)
    Fail(name, "it claims " + size + " pixels, more than " + std::to_string(kMaxSide) + " a side");
  // Both sides are at most 16384 by now, so the 64-bit product cannot overflow. 8192x8192 gives
  // exactly 256 MiB and passes; 16384x16384 gives 1 GiB and fails.
  if (width * height * 4 > kMaxDecodedBytes)
    Fail(name, "it claims " + size + " pixels, more than " + std::to_string(kMaxDecodedBytes >> 20) +
                   " MiB decoded");
}

std::shared_ptr<BitmapStore> AllocateChecked(const std::string& name, std::int64_t width, std::int64_t height) {
  CheckSize(name, width, height);
  return std::make_shared<BitmapStore>(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
}

}  // namespace Orvane::ImageLimits
