// Feeds arbitrary bytes, as a file, to Bitmap and makes a colour-keyed
// texture of what loads, on a windowed device without a display. A bitmap
// that loads must be read whole; refusals are Orvane exceptions. Anything
// else that leaves, and any crash, hang or leak, is a failure.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/Bitmap.h"
#include "orvane/graphics/GraphicDevice.h"
#include "orvane/graphics/Texture.h"
#include "base/lifetime/Exceptions.h"

namespace {

Orvane::GraphicDevice& Device() {
  static std::shared_ptr<Orvane::GraphicDevice::RenderTargetArray> frames;
  static auto device = std::make_shared<Orvane::GraphicDevice>(64, 64, 1, frames);
  return *device;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Device();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int fd = memfd_create("picture", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  try {
    Orvane::Bitmap bitmap("/proc/self/fd/" + std::to_string(fd));
    volatile std::uint32_t sink = 0;
    for (std::int32_t y = 0; y < bitmap.Height(); y += 7)
      for (std::int32_t x = 0; x < bitmap.Width(); x += 7) sink = sink + bitmap.GetPixel(x, y).Packed();
    auto texture = Device().CreateTexture(bitmap, Orvane::Color::Magenta);
  } catch (const Orvane::Exception&) {
  }
  close(fd);
  return 0;
}
