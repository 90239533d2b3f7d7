// BMP through a strict reader of our own: the file and info headers (Windows
// 3 to 5, OS/2 1 and 2) are checked whole, sizes and the pixel data's extent
// before the store is allocated, then the rows are converted straight into
// the store. Reads 1, 4 and 8 bits with a palette (also RLE4 and RLE8), 16
// and 32 bits with bit fields, 24 bits; bottom-up and top-down.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "host/BitmapStore.h"
#include "host/ImageDecoder.h"
#include "host/ImageLimits.h"

namespace Orvane {

namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
constexpr std::size_t kFileHeaderSize = 14;

// Little-endian reads from the file's bytes, which it does not own; the name is held by reference
// and must outlive it. U8, U16 and U32 check their own range and count on Fail not returning. At
// checks nothing, so Need must have covered the block first, here or in the caller.
class Bytes {
 public:
  Bytes(std::span<const std::uint8_t> bytes, const std::string& name) : bytes_(bytes), name_(name) {}

  std::uint8_t U8(std::size_t at) const {
    Need(at, 1);
    return bytes_[at];
  }
  std::uint16_t U16(std::size_t at) const {
    Need(at, 2);
    return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
  }
  std::uint32_t U32(std::size_t at) const {
    Need(at, 4);
    return std::uint32_t{bytes_[at]} | std::uint32_t{bytes_[at + 1]} << 8 | std::uint32_t{bytes_[at + 2]} << 16 |
           std::uint32_t{bytes_[at + 3]} << 24;
  }
  void Need(std::size_t at, std::size_t count) const {
    // Comparing count with what is left avoids the sum at + count, which could wrap. With 100
    // bytes, 4 bytes at 98 fail because only 2 are left.
    if (at > bytes_.size() || count > bytes_.size() - at) ImageLimits::Fail(name_, "the BMP file is truncated");
  }
  std::size_t Size() const noexcept { return bytes_.size(); }
  const std::uint8_t* At(std::size_t at) const noexcept { return bytes_.data() + at; }

 private:
  std::span<const std::uint8_t> bytes_;
  const std::string& name_;
};

// One channel of a bit-field pixel, scaled to 8 bits: v * 255 / max, rounded
// down, so that a channel's full scale is 255 whatever its width.
class Channel {
 public:
  // The mask 0x7C00 gives shift 10 and max 31, so the pixel 0x4000 holds 16 and scales to 16 * 255
  // / 31 = 131. An absent channel gets max 1, which keeps the division valid and yields 0.
  explicit Channel(std::uint32_t mask) noexcept
      : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), max_(mask ? mask >> shift_ : 1) {}
  bool Present() const noexcept { return mask_ != 0; }
  std::uint32_t Of(std::uint32_t pixel) const noexcept {
    // The product needs 64 bits, since a wide mask times 255 overflows 32.
    return static_cast<std::uint32_t>(std::uint64_t{(pixel & mask_) >> shift_} * 255 / max_);
  }

 private:
  std::uint32_t mask_;
  int shift_;
  std::uint32_t max_;
};

struct Header {
  std::uint32_t dataOffset = 0;
  std::uint32_t infoSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool topDown = false;
  int bitsPerPixel = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t coloursUsed = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool guessAlpha = false;  // 32-bit BI_RGB: alpha only if any pixel has some
};

// Gives back a header whose size passed the limits, whose depth and compression fit together, and
// whose pixel data starts after the header. Whether all the rows are there is left to DecodeBmp.
Header ReadHeader(const Bytes& file, const std::string& name) {
  Header h;
  h.dataOffset = file.U32(10);
  h.infoSize = file.U32(14);
  const std::size_t info = kFileHeaderSize;
  if (h.infoSize == 12) {  // OS/2 1.x: unsigned 16-bit sides, no compression
    h.width = file.U16(info + 4);
    h.height = file.U16(info + 6);
    h.bitsPerPixel = file.U16(info + 10);
  } else if (h.infoSize == 40 || h.infoSize == 52 || h.infoSize == 56 || h.infoSize == 64 || h.infoSize == 108 ||
             h.infoSize == 124) {
    // The cast to 32 bits keeps the sign: 0xFFFFFFFE is read as -2, not as a huge side.
    h.width = static_cast<std::int32_t>(file.U32(info + 4));
    h.height = static_cast<std::int32_t>(file.U32(info + 8));
    h.bitsPerPixel = file.U16(info + 14);
    h.compression = file.U32(info + 16);
    h.coloursUsed = file.U32(info + 32);
  } else {
    ImageLimits::Fail(name, "unsupported BMP header of " + std::to_string(h.infoSize) + " bytes");
  }
  // A negative height marks rows stored top first. The field is 64 bits wide, so even -2147483648
  // can be negated.
  if (h.height < 0) {
    h.topDown = true;
    h.height = -h.height;
  }
  ImageLimits::CheckSize(name, h.width, h.height);

  const int bpp = h.bitsPerPixel;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    ImageLimits::Fail(name, "unsupported BMP depth of " + std::to_string(bpp) + " bits");
  switch (h.compression) {
    case kRgb:
      if (bpp == 16) {
        // Five bits a channel; the alpha mask stays 0, which DecodeRows takes as opaque.
        h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
      } else if (bpp == 32) {
        h.masks[0] = 0x00FF0000, h.masks[1] = 0x0000FF00, h.masks[2] = 0x000000FF, h.masks[3] = 0xFF000000;
        h.guessAlpha = true;
      }
      break;
    case kRle8:
    case kRle4:
      if (bpp != (h.compression == kRle8 ? 8 : 4)) ImageLimits::Fail(name, "BMP run-length coding at the wrong depth");
      if (h.topDown) ImageLimits::Fail(name, "a top-down BMP cannot be run-length coded");
      break;
    case kBitFields:
      // OS/2 2.x gives this value another meaning (Huffman coding).
      if (h.infoSize == 64 || (bpp != 16 && bpp != 32)) ImageLimits::Fail(name, "unsupported BMP compression");
      // The masks follow a 40-byte header, and sit at the same place inside a longer one.
      for (int i = 0; i < 3; ++i) h.masks[i] = file.U32(info + 40 + 4 * std::size_t(i));
      // A header of 40 or 52 bytes ends before this field, so its alpha mask stays 0.
      if (h.infoSize >= 56) h.masks[3] = file.U32(info + 52);
      break;
    default:
      ImageLimits::Fail(name, "unsupported BMP compression " + std::to_string(h.compression));
  }
  if (h.dataOffset < info + h.infoSize || h.dataOffset > file.Size())
    ImageLimits::Fail(name, "the BMP pixel data lies outside the file");
  return h;
}

// The palette as opaque ARGB; the fourth byte of an entry is reserved.
std::vector<std::uint32_t> ReadPalette(const Bytes& file, const Header& h) {
  std::uint32_t count = h.coloursUsed;
  const std::uint32_t most = 1u << h.bitsPerPixel;
  // Zero stands for a full palette, and a larger count is cut to what the depth can index: 300
  // colours at 8 bits become 256. A smaller count is kept, and Painter refuses the indices beyond
  // it.
  if (count == 0 || count > most) count = most;
  const std::size_t entry = h.infoSize == 12 ? 3 : 4;
  const std::size_t at = kFileHeaderSize + h.infoSize;
  // One check covers the whole table, since the loop reads through At.
  file.Need(at, entry * count);
  std::vector<std::uint32_t> palette(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* p = file.At(at + entry * i);
    palette[i] = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
  }
  return palette;
}

class Painter {
 public:
  Painter(BitmapStore& store, const std::vector<std::uint32_t>& palette, const std::string& name)
      : store_(store), palette_(palette), name_(name) {}
  // The colour is checked even for a pixel that is then dropped. A position outside the picture is
  // no error, because run-length codes can carry x past the right edge or y above the top row.
  void Index(std::int64_t x, std::int64_t y, std::uint32_t index) const {
    if (index >= palette_.size()) ImageLimits::Fail(name_, "a BMP pixel's colour is outside the palette");
    if (x >= 0 && x < store_.Width() && y >= 0 && y < store_.Height())
      store_.Row(static_cast<std::int32_t>(y))[x] = palette_[index];
  }

 private:
  BitmapStore& store_;
  const std::vector<std::uint32_t>& palette_;
  const std::string& name_;
};

// Run-length coded rows, bottom row first. Pixels the codes skip keep the
// first palette colour; the data must end with its end-of-bitmap code.
void DecodeRunLength(const Bytes& file, const Header& h, BitmapStore& store, const std::vector<std::uint32_t>& palette,
                     const std::string& name) {
  std::fill(store.Pixels().begin(), store.Pixels().end(), palette[0]);
  const Painter paint(store, palette, name);
  const bool rle4 = h.compression == kRle4;
  std::size_t at = h.dataOffset;
  std::int64_t x = 0, y = h.height - 1;
  // Every turn takes at least two bytes and U8 fails at the end of the file, so data without an
  // end code cannot loop for ever.
  for (;;) {
    const std::uint8_t count = file.U8(at), value = file.U8(at + 1);
    at += 2;
    if (count > 0) {
      // A 4-bit run alternates the two halves of its value, high half first: count 5 with 0x12
      // paints 1, 2, 1, 2, 1.
      for (int i = 0; i < count; ++i, ++x)
        paint.Index(x, y, rle4 ? (i % 2 ? value & 0x0F : value >> 4) : value);
      continue;
    }
    switch (value) {
      case 0:
        // End of line: rows are coded bottom up, so the next one has a smaller y.
        x = 0, --y;
        break;
      case 1:
        return;
      case 2:
        // A jump to the right and up by the next two bytes; what it passes over keeps the fill
        // colour.
        x += file.U8(at), y -= file.U8(at + 1);
        at += 2;
        break;
      default: {
        // Two 4-bit pixels share a byte, rounded up: 5 pixels take 3 bytes, and the padding below
        // makes that 4.
        const std::size_t length = rle4 ? (value + 1u) / 2 : value;
        file.Need(at, length);
        for (int i = 0; i < value; ++i, ++x) {
          const std::uint8_t byte = *file.At(at + (rle4 ? std::size_t(i) / 2 : std::size_t(i)));
          paint.Index(x, y, rle4 ? (i % 2 ? byte & 0x0F : byte >> 4) : byte);
        }
        at += length + (length & 1);  // absolute runs end on a 16-bit boundary
      }
    }
  }
}

// Reads its rows through At without a check of its own, so DecodeBmp must first have made sure
// that stride times height bytes are there.
void DecodeRows(const Bytes& file, const Header& h, BitmapStore& store, const std::vector<std::uint32_t>& palette,
                const std::string& name) {
  const int bpp = h.bitsPerPixel;
  // Rows are padded to 4 bytes: 3 pixels of 24 bits fill 9 bytes and take (72 + 31) / 32 * 4 = 12.
  // DecodeBmp computes the same stride for its check, and the two must stay equal.
  const std::size_t stride = static_cast<std::size_t>((h.width * bpp + 31) / 32 * 4);
  const Channel channels[4] = {Channel(h.masks[0]), Channel(h.masks[1]), Channel(h.masks[2]), Channel(h.masks[3])};
  const Painter paint(store, palette, name);
  bool anyAlpha = false;
  for (std::int64_t row = 0; row < h.height; ++row) {
    const std::int64_t y = h.topDown ? row : h.height - 1 - row;
    const std::uint8_t* in = file.At(h.dataOffset + static_cast<std::size_t>(row) * stride);
    std::uint32_t* out = store.Row(static_cast<std::int32_t>(y));
    for (std::int64_t x = 0; x < h.width; ++x) {
      if (bpp <= 8) {
        const std::size_t bit = static_cast<std::size_t>(x * bpp);
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8 and shifts
        // byte 1 by 4; x = 3 starts at bit 12 and shifts it by 0.
        const std::uint32_t index = (in[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        paint.Index(x, y, index);
      } else if (bpp == 24) {
        const std::uint8_t* p = in + x * 3;
        out[x] = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
      } else {
        const std::uint8_t* p = in + x * (bpp / 8);
        std::uint32_t v = p[0] | std::uint32_t{p[1]} << 8;
        if (bpp == 32) v |= std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
        // Without an alpha mask the pixel is opaque; Of alone would give 0.
        const std::uint32_t alpha = channels[3].Present() ? channels[3].Of(v) : 0xFF;
        anyAlpha |= alpha != 0;
        out[x] = alpha << 24 | channels[0].Of(v) << 16 | channels[1].Of(v) << 8 | channels[2].Of(v);
      }
    }
  }
  // Most 32-bit files leave the fourth byte zero and mean opaque pixels.
  if (h.guessAlpha && !anyAlpha)
    for (std::uint32_t& pixel : store.Pixels()) pixel |= 0xFF000000u;
}

}  // namespace

std::shared_ptr<BitmapStore> DecodeBmp(std::span<const std::uint8_t> bytes, const std::string& name) {
  const Bytes file(bytes, name);
  const Header h = ReadHeader(file, name);
  std::vector<std::uint32_t> palette;
  // Deeper pixels carry their own colour, so the palette stays empty and is not indexed.
  if (h.bitsPerPixel <= 8) palette = ReadPalette(file, h);
  const bool runLength = h.compression == kRle8 || h.compression == kRle4;
  // Plain rows have a known length, so a short file that claims a large picture fails here, before
  // the store is allocated. Run-length data has no length known in advance; DecodeRunLength checks
  // each read instead.
  if (!runLength) {
    const std::size_t stride = static_cast<std::size_t>((h.width * h.bitsPerPixel + 31) / 32 * 4);
    file.Need(h.dataOffset, stride * static_cast<std::size_t>(h.height));
  }
  auto store = ImageLimits::AllocateChecked(name, h.width, h.height);
  if (runLength)
    DecodeRunLength(file, h, *store, palette, name);
  else
    DecodeRows(file, h, *store, palette, name);
  return store;
}

}  // namespace Orvane
