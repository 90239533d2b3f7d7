// PNG through libspng: the header's size is checked before the store is
// allocated, ancillary chunks are bounded, and the rows are decoded as RGBA
// straight into the store, then reordered in place to its ARGB.
#include <spng.h>

#include <cstring>

#include "host/BitmapStore.h"
#include "host/ImageDecoder.h"
#include "host/ImageLimits.h"

namespace Orvane {

namespace {

// Text, profiles and other ancillary chunks are kept in memory by the
// decoder: one may hold at most this much, all of them four times as much.
constexpr std::size_t kMaxChunkBytes = std::size_t{16} << 20;
constexpr std::size_t kMaxChunkCacheBytes = std::size_t{64} << 20;

struct ContextDeleter {
  void operator()(spng_ctx* context) const noexcept { spng_ctx_free(context); }
};

void Check(int status, const std::string& name) {
  if (status != SPNG_OK) ImageLimits::Fail(name, std::string("not a readable PNG file (") + spng_strerror(status) + ")");
}

}  // namespace

std::shared_ptr<BitmapStore> DecodePng(std::span<const std::uint8_t> bytes, const std::string& name) {
  std::unique_ptr<spng_ctx, ContextDeleter> context(spng_ctx_new(0));
  if (!context) ImageLimits::Fail(name, "no memory for the PNG decoder");
  spng_ctx* png = context.get();
  // A damaged ancillary chunk is dropped, as common viewers do; a damaged
  // critical chunk fails the file.
  Check(spng_set_crc_action(png, SPNG_CRC_ERROR, SPNG_CRC_DISCARD), name);
  Check(spng_set_image_limits(png, ImageLimits::kMaxSide, ImageLimits::kMaxSide), name);
  Check(spng_set_chunk_limits(png, kMaxChunkBytes, kMaxChunkCacheBytes), name);
  Check(spng_set_png_buffer(png, bytes.data(), bytes.size()), name);

  spng_ihdr header{};
  const int status = spng_get_ihdr(png, &header);
  if (status == SPNG_EUSER_WIDTH || status == SPNG_EUSER_HEIGHT)
    ImageLimits::Fail(name, "it claims more than " + std::to_string(ImageLimits::kMaxSide) + " pixels a side");
  Check(status, name);

  auto store = ImageLimits::AllocateChecked(name, header.width, header.height);
  auto& pixels = store->Pixels();
  const std::size_t size = pixels.size() * sizeof(std::uint32_t);
  std::size_t needed = 0;
  Check(spng_decoded_image_size(png, SPNG_FMT_RGBA8, &needed), name);
  if (needed != size) ImageLimits::Fail(name, "the PNG decoder disagrees on the image size");
  Check(spng_decode_image(png, pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS), name);

  for (std::uint32_t& pixel : pixels) {
    std::uint8_t rgba[4];
    std::memcpy(rgba, &pixel, 4);
    pixel = std::uint32_t{rgba[3]} << 24 | std::uint32_t{rgba[0]} << 16 | std::uint32_t{rgba[1]} << 8 | rgba[2];
  }
  return store;
}

}  // namespace Orvane
