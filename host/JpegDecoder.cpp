// JPEG through TurboJPEG: the header first, for the size check, then the
// decode straight into the store as BGRA bytes (the store's ARGB in memory
// order). Warnings fail the file too: they are how libjpeg reports a
// truncated or damaged stream, which it would otherwise fill with grey.
#include <turbojpeg.h>

#include <bit>

#include "host/BitmapStore.h"
#include "host/ImageDecoder.h"
#include "host/ImageLimits.h"

namespace Orvane {

// BGRA bytes are the store's 0xAARRGGBB values in little-endian order.
static_assert(std::endian::native == std::endian::little);

namespace {

struct HandleDeleter {
  void operator()(void* handle) const noexcept { tjDestroy(handle); }
};

[[noreturn]] void FailWith(tjhandle decoder, const std::string& name) {
  ImageLimits::Fail(name, std::string("not a readable JPEG file (") + tjGetErrorStr2(decoder) + ")");
}

// Adobe's CMYK JPEGs store inverted inks; the ink left over is what the
// paper reflects.
void CmykToArgb(std::vector<std::uint32_t>& pixels) {
  for (std::uint32_t& pixel : pixels) {
    const std::uint32_t c = pixel & 0xFF, m = (pixel >> 8) & 0xFF, y = (pixel >> 16) & 0xFF, k = pixel >> 24;
    const std::uint32_t r = c * k / 255, g = m * k / 255, b = y * k / 255;
    pixel = 0xFF000000u | r << 16 | g << 8 | b;
  }
}

}  // namespace

std::shared_ptr<BitmapStore> DecodeJpeg(std::span<const std::uint8_t> bytes, const std::string& name) {
  std::unique_ptr<void, HandleDeleter> handle(tjInitDecompress());
  if (!handle) ImageLimits::Fail(name, "no memory for the JPEG decoder");
  tjhandle decoder = handle.get();
  const unsigned long size = bytes.size();

  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(decoder, bytes.data(), size, &width, &height, &subsampling, &colorspace) != 0)
    FailWith(decoder, name);
  auto store = ImageLimits::AllocateChecked(name, width, height);

  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  // At most 500 scans of a progressive file, so that a small file cannot
  // make the decoder pass over the picture without end.
  const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
  auto* out = reinterpret_cast<unsigned char*>(store->Pixels().data());
  if (tjDecompress2(decoder, bytes.data(), size, out, width, store->Stride(), height, cmyk ? TJPF_CMYK : TJPF_BGRA,
                    flags) != 0)
    FailWith(decoder, name);
  if (cmyk) CmykToArgb(store->Pixels());
  return store;
}

}  // namespace Orvane
