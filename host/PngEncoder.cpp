/*
 * Streams a bitmap's 32-bit pixels into a PNG file. EncodePng opens the file, describes the
 * picture to a libspng context, then reorders each row's bytes in one reused buffer and hands it
 * over. Check turns libspng's status codes into exceptions, and the two deleters release context
 * and file when one is thrown.
 */
#include "host/PngEncoder.h"

#include <spng.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "host/BitmapStore.h"
#include "base/lifetime/Exceptions.h"

namespace Orvane {

namespace {

struct ContextDeleter {
  void operator()(spng_ctx* context) const noexcept { spng_ctx_free(context); }
};
struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// SPNG_EOI counts as success: libspng returns it, not SPNG_OK, for the last row of a progressive
// encode.
void Check(int status, const std::string& filename) {
  if (status != SPNG_OK && status != SPNG_EOI)
    throw IOException("Cannot save " + filename + ": " + spng_strerror(status));
}

}  // namespace

void EncodePng(const BitmapStore& store, const std::string& filename) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(filename.c_str(), "wb"));
  if (!file) throw IOException("Cannot save " + filename + ": " + std::strerror(errno));
  std::unique_ptr<spng_ctx, ContextDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!context) throw IOException("Cannot save " + filename + ": no memory for the PNG encoder");
  spng_ctx* png = context.get();
  Check(spng_set_png_file(png, file.get()), filename);
  spng_ihdr header{};
  header.width = static_cast<std::uint32_t>(store.Width());
  header.height = static_cast<std::uint32_t>(store.Height());
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  Check(spng_set_ihdr(png, &header), filename);
  // Progressive mode takes no pixels here; the rows follow. Finalize has libspng write the end
  // chunk after the last one.
  Check(spng_encode_image(png, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE), filename);

  // One row at a time, so that saving needs no second copy of the picture.
  std::vector<std::uint8_t> row(std::size_t(store.Width()) * 4);
  for (std::int32_t y = 0; y < store.Height(); ++y) {
    const std::uint32_t* in = store.Row(y);
    for (std::int32_t x = 0; x < store.Width(); ++x) {
      const std::uint32_t p = in[x];
      std::uint8_t* out = &row[std::size_t(x) * 4];
      // Alpha sits in the top byte of a pixel: 0x80FF4020 becomes FF 40 20 80, red first.
      out[0] = static_cast<std::uint8_t>(p >> 16), out[1] = static_cast<std::uint8_t>(p >> 8);
      out[2] = static_cast<std::uint8_t>(p), out[3] = static_cast<std::uint8_t>(p >> 24);
    }
    Check(spng_encode_row(png, row.data(), row.size()), filename);
  }
  context.reset();
  // Closing flushes buffered bytes, so a full disk may show only here. release() keeps the deleter
  // from closing the file twice.
  if (std::fclose(file.release()) != 0) throw IOException("Cannot save " + filename + ": " + std::strerror(errno));
}

}  // namespace Orvane
