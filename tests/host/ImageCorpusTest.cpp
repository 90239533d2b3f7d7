// The picture formats Bitmap reads, case by case: every PNG colour type and
// depth (plain and interlaced, with tRNS), the BMP variants (depths, bit
// fields, run-length coding, top-down, OS/2 headers) and GIF frames. Each
// file is written from samples the test chooses, and the pixels expected
// are worked out here from those samples.
#include <gtest/gtest.h>

#include <bit>
#include <functional>

#include "ImageFiles.h"
#include "host/Bitmap.h"

using namespace Orvane;
using ImageFiles::BmpImage;
using ImageFiles::Picture;
using ImageFiles::PngImage;

namespace {

constexpr int kWidth = 13, kHeight = 7;  // odd: packed rows end mid-byte, interlace passes are uneven

// Hashes the position and channel into a repeatable value, so a caller may ask for the same sample
// again and get the same answer. Unsigned arithmetic lets the products wrap. Fewer bits are the
// low bits of the same hash; 32 is handled apart because shifting a 32-bit one by 32 is undefined.
// The +1 keeps pixel 0,0 of channel 0 from hashing to 0.
std::uint32_t Sample(int x, int y, int channel, int bits) {
  std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(channel + 1) * 83492791u;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return bits >= 32 ? h : h & ((1u << bits) - 1);
}

// A sample of the given depth as the 8 bits a pixel holds: scaled up from
// fewer bits, the high byte of 16.
std::uint32_t To8(std::uint32_t v, int depth) { return depth == 16 ? v >> 8 : v * 255 / ((1u << depth) - 1); }

// Each argument must be at most 255: nothing is masked, so a larger one would spill into the
// channel above.
std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// One generated file with the pixels it must decode to, top row first. The name serves as the file
// name on disk and, with punctuation replaced, as the test's name, so it has to be unique within
// its suite.
struct Case {
  std::string name;
  std::vector<std::uint8_t> file;
  Picture expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case
// instead of the object's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ImageCorpus : public testing::TestWithParam<Case> {};

TEST_P(ImageCorpus, DecodesEveryPixel) {
  ImageFiles::TempDir dir;
  const std::string path = dir.File(GetParam().name);
  ImageFiles::WriteBytes(path, GetParam().file);
  Bitmap bitmap(path);
  const Picture& expected = GetParam().expected;
  // Checked before the pixels, since the loops below run over the expected size and would
  // otherwise ask for pixels the bitmap may not have.
  ASSERT_EQ(bitmap.Size(), (Size{expected.width, expected.height}));
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x)
      ASSERT_EQ(bitmap.GetPixel(x, y).Packed(), expected.argb[std::size_t(y * expected.width + x)])
          << "pixel " << x << "," << y;
}

// ---- PNG

enum class Trns { None, Key, Palette };

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  const std::string bytes = ImageFiles::ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

// Builds the rows and the expected pixels in one pass over the same samples, has WritePngImage
// encode the rows, and keeps the file's bytes in the case. Trns::Key is meant for colour types 0
// and 2, Trns::Palette for type 3.
Case PngCase(std::uint8_t colorType, int depth, bool interlaced, Trns trns) {
  const int channels = colorType == 0 || colorType == 3 ? 1 : colorType == 4 ? 2 : colorType == 2 ? 3 : 4;
  PngImage image;
  image.width = kWidth, image.height = kHeight;
  image.colorType = colorType, image.bitDepth = static_cast<std::uint8_t>(depth), image.interlaced = interlaced;

  // At depth 8 the palette stops at 200 entries, short of the 256 an index could reach; smaller
  // depths fill theirs, such as 4 entries at depth 2.
  const std::uint32_t entries = colorType == 3 ? (depth == 8 ? 200u : 1u << depth) : 0;
  for (std::uint32_t i = 0; i < entries; ++i) {
    // Every third entry, starting with 1, gets an alpha from 0 to 254: entry 1 has 41, entry 4 has
    // 164. The rest stay opaque.
    const std::uint32_t alpha = trns == Trns::Palette && i % 3 == 1 ? (i * 41) % 255 : 255;
    image.palette.push_back(Argb(alpha, (i * 37) & 0xFF, (i * 91 + 7) & 0xFF, (i * 13 + 100) & 0xFF));
  }
  auto sample = [&](int x, int y, int c) {
    // The remainder keeps every index inside the palette.
    return colorType == 3 ? Sample(x, y, c, 8) % entries : Sample(x, y, c, depth);
  };
  if (trns == Trns::Key) {  // the key is pixel 0,0's colour, and pixel 5,3 takes it too
    image.hasTrns = true;
    // Grey images take their key from trnsGray and RGB ones from the three colours. Setting red
    // along with grey lets the keyed test below compare v[0] with trnsRed for both.
    image.trnsGray = image.trnsRed = static_cast<std::uint16_t>(sample(0, 0, 0));
    image.trnsGreen = static_cast<std::uint16_t>(sample(0, 0, 1));
    image.trnsBlue = static_cast<std::uint16_t>(sample(0, 0, 2));
  }
  // Wraps sample so that pixel 5,3 repeats the key colour; rows and expected pixels must both go
  // through this, not through sample.
  auto value = [&](int x, int y, int c) { return trns == Trns::Key && x == 5 && y == 3 ? sample(0, 0, c) : sample(x, y, c); };

  Picture expected{kWidth, kHeight, {}};
  for (int y = 0; y < kHeight; ++y) {
    std::uint32_t bitBuffer = 0;
    int bitCount = 0;
    for (int x = 0; x < kWidth; ++x) {
      std::uint32_t v[4];
      for (int c = 0; c < channels; ++c) {
        v[c] = value(x, y, c);
        if (depth == 16) {
          const std::uint16_t s = static_cast<std::uint16_t>(v[c]);
          // 16-bit samples go into rows in the host's byte order, low byte first on a
          // little-endian machine, rather than in PNG's big-endian order.
          const auto* p = reinterpret_cast<const std::uint8_t*>(&s);
          image.rows.insert(image.rows.end(), p, p + 2);
        } else {
          // Earlier samples end up in the higher bits: at depth 4, 0xA then 0x3 give 0xA3. The
          // depths handled here, 1, 2, 4 and 8, all divide 8, so the count meets 8 exactly and no
          // sample straddles two bytes.
          bitBuffer = bitBuffer << depth | v[c];
          bitCount += depth;
          if (bitCount == 8) image.rows.push_back(static_cast<std::uint8_t>(bitBuffer)), bitBuffer = 0, bitCount = 0;
        }
      }
      // The key is compared with the samples at full depth, before To8: two 16-bit values that
      // share a high byte are still different colours. For grey, the channel test comes first
      // because v[1] and v[2] are not set.
      const bool keyed = trns == Trns::Key && v[0] == image.trnsRed &&
                         (channels == 1 || (v[1] == image.trnsGreen && v[2] == image.trnsBlue));
      std::uint32_t argb = 0;
      switch (colorType) {
        case 0: argb = Argb(255, To8(v[0], depth), To8(v[0], depth), To8(v[0], depth)); break;
        case 2: argb = Argb(255, To8(v[0], depth), To8(v[1], depth), To8(v[2], depth)); break;
        case 3: argb = image.palette[v[0]]; break;
        case 4: argb = Argb(To8(v[1], depth), To8(v[0], depth), To8(v[0], depth), To8(v[0], depth)); break;
        default: argb = Argb(To8(v[3], depth), To8(v[0], depth), To8(v[1], depth), To8(v[2], depth));
      }
      // A keyed pixel loses only its alpha and keeps its colour: 0xFF123456 becomes 0x00123456.
      expected.argb.push_back(keyed ? argb & 0x00FFFFFFu : argb);
    }
    // Left-aligns an unfinished last byte. At depth 1 the 13 pixels fill one byte and leave 5
    // bits, which move up by 3.
    if (bitCount) image.rows.push_back(static_cast<std::uint8_t>(bitBuffer << (8 - bitCount)));
  }

  ImageFiles::TempDir dir;
  ImageFiles::WritePngImage(dir.File("x.png"), image);
  // Indexed by colour type; 1 and 5 are not PNG colour types.
  const char* kinds[] = {"grey", "", "rgb", "palette", "greyalpha", "", "rgba"};
  std::string name = std::string("png_") + kinds[colorType] + std::to_string(depth) + (interlaced ? "_interlaced" : "") +
                     (trns == Trns::Key ? "_trnskey" : trns == Trns::Palette ? "_trns" : "") + ".png";
  return {name, ReadFile(dir.File("x.png")), expected};
}

std::vector<Case> PngCases() {
  std::vector<Case> cases;
  // Each colour type with the bit depths PNG allows for it, 15 pairs, run both plain and
  // interlaced.
  const std::pair<std::uint8_t, std::vector<int>> types[] = {
      {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
  for (bool interlaced : {false, true})
    for (const auto& [type, depths] : types)
      for (int depth : depths) cases.push_back(PngCase(type, depth, interlaced, Trns::None));
  // Only grey and RGB are keyed: in PNG a palette's tRNS lists alphas instead, and the types with
  // an alpha channel may not have the chunk.
  for (auto [type, depth] : {std::pair{0, 1}, {0, 8}, {0, 16}, {2, 8}, {2, 16}})
    cases.push_back(PngCase(static_cast<std::uint8_t>(type), depth, false, Trns::Key));
  for (int depth : {2, 8}) cases.push_back(PngCase(3, depth, false, Trns::Palette));
  cases.push_back(PngCase(3, 8, true, Trns::Palette));
  return cases;
}

// Parameterised test names may hold only letters, digits and underscores, so png_grey1.png becomes
// png_grey1_png. The cast matters because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Png, ImageCorpus, testing::ValuesIn(PngCases()), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

// ---- BMP

std::uint32_t PaletteColour(std::uint32_t i) { return ((i * 37) & 0xFF) << 16 | ((i * 91 + 7) & 0xFF) << 8 | ((i * 13 + 100) & 0xFF); }

std::vector<std::uint8_t> Bytes(const BmpImage& image) { return ImageFiles::BmpBytes(image); }

// Rows as the file stores them: bottom row first unless top-down, each
// padded to 4 bytes; pack gives a row's bytes.
std::vector<std::uint8_t> StoredRows(bool topDown, const std::function<std::vector<std::uint8_t>(int y)>& pack) {
  std::vector<std::uint8_t> data;
  for (int row = 0; row < kHeight; ++row) {
    // Stored row 0 is picture row 6 in a bottom-up file. Passing pack the picture's y lets it fill
    // the expected pixels without knowing the storage order.
    std::vector<std::uint8_t> bytes = pack(topDown ? row : kHeight - 1 - row);
    // Rounds up to a multiple of 4: 13 pixels of 24 bits take 39 bytes and are stored as 40.
    bytes.resize((bytes.size() + 3) / 4 * 4, 0);
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
  return data;
}

Case IndexedBmp(int bpp, std::uint32_t infoSize, bool topDown, std::uint32_t coloursUsed) {
  // A coloursUsed of 0 stands for the full palette, 1 << bpp entries.
  const std::uint32_t entries = coloursUsed ? coloursUsed : 1u << bpp;
  BmpImage image;
  // A negative height marks top-down rows. The 12-byte header's height is an unsigned 16-bit
  // field, which is why BmpCases asks for top-down only with 40-byte headers.
  image.infoSize = infoSize, image.width = kWidth, image.height = topDown ? -kHeight : kHeight;
  image.bitsPerPixel = static_cast<std::uint16_t>(bpp), image.coloursUsed = coloursUsed;
  for (std::uint32_t i = 0; i < entries; ++i) image.palette.push_back(PaletteColour(i));
  Picture expected{kWidth, kHeight, std::vector<std::uint32_t>(kWidth * kHeight)};
  // The lambda also writes the expected pixels, so expected is complete only once StoredRows has
  // returned.
  image.data = StoredRows(topDown, [&](int y) {
    std::vector<std::uint8_t> row;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (int x = 0; x < kWidth; ++x) {
      // Stays inside a shortened palette too: with 9 colours at 4 bits the indices run from 0 to
      // 8.
      const std::uint32_t index = Sample(x, y, 0, 16) % entries;
      expected.argb[std::size_t(y * kWidth + x)] = 0xFF000000u | PaletteColour(index);
      buffer = buffer << bpp | index;
      if ((bits += bpp) == 8) row.push_back(static_cast<std::uint8_t>(buffer)), buffer = 0, bits = 0;
    }
    // At 4 bits the 13th pixel sits alone in the seventh byte and belongs in its high half.
    if (bits) row.push_back(static_cast<std::uint8_t>(buffer << (8 - bits)));
    return row;
  });
  return {"bmp_" + std::to_string(bpp) + "bpp_header" + std::to_string(infoSize) + (topDown ? "_topdown" : "") +
              (coloursUsed ? "_" + std::to_string(coloursUsed) + "colours" : "") + ".bmp",
          Bytes(image), expected};
}

Case Rgb24Bmp(std::uint32_t infoSize, bool topDown) {
  // The depth is left at BmpImage's default, while the rows below are always packed as 3 bytes a
  // pixel.
  BmpImage image;
  image.infoSize = infoSize, image.width = kWidth, image.height = topDown ? -kHeight : kHeight;
  Picture expected{kWidth, kHeight, std::vector<std::uint32_t>(kWidth * kHeight)};
  image.data = StoredRows(topDown, [&](int y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t v = Sample(x, y, 0, 24);
      // Blue comes first in the file: 0x123456 is stored as 56 34 12.
      row.insert(row.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16)});
      expected.argb[std::size_t(y * kWidth + x)] = 0xFF000000u | v;
    }
    return row;
  });
  return {"bmp_24bpp_header" + std::to_string(infoSize) + (topDown ? "_topdown" : "") + ".bmp", Bytes(image), expected};
}

// 16- or 32-bit pixels through masks; each channel's value is a sample of
// its width, scaled to 8 bits rounding down. Without an alpha mask the
// pixels are opaque.
Case MaskedBmp(const std::string& name, int bpp, std::uint32_t compression, std::uint32_t infoSize,
               std::vector<std::uint32_t> masks, bool headerMasks) {
  BmpImage image;
  image.infoSize = infoSize, image.width = kWidth, image.height = kHeight;
  image.bitsPerPixel = static_cast<std::uint16_t>(bpp), image.compression = compression;
  // Without header masks the list only drives the expected pixels, and the file relies on the
  // format's default layout, 5-5-5 for 16 bits.
  if (headerMasks) image.masks = masks;
  Picture expected{kWidth, kHeight, std::vector<std::uint32_t>(kWidth * kHeight)};
  image.data = StoredRows(false, [&](int y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < kWidth; ++x) {
      // Bits outside the masks are random as well, such as the top bit of a 5-5-5 pixel, and must
      // not affect the result.
      std::uint32_t pixel = Sample(x, y, 0, bpp);
      std::uint32_t argb = masks.size() > 3 && masks[3] ? 0 : 0xFF000000u;
      for (std::size_t c = 0; c < masks.size(); ++c) {
        // An absent channel has a zero mask, which would give a shift of 32 and a division by zero
        // below.
        if (!masks[c]) continue;
        const int shift = std::countr_zero(masks[c]);
        // Shifting the mask down gives the channel's largest value, provided its bits are
        // contiguous. A 5-bit 16 becomes 16 * 255 / 31 = 131, and a 10-bit 512 becomes 127. In 64
        // bits the product cannot overflow for any mask width.
        const std::uint64_t v = (pixel & masks[c]) >> shift, max = masks[c] >> shift;
        argb |= static_cast<std::uint32_t>(v * 255 / max) << (c == 3 ? 24 : 16 - 8 * c);
      }
      expected.argb[std::size_t(y * kWidth + x)] = argb;
      for (int b = 0; b < bpp / 8; ++b) row.push_back(static_cast<std::uint8_t>(pixel >> (8 * b)));
    }
    return row;
  });
  return {name, Bytes(image), expected};
}

// 32-bit BI_RGB: a fourth byte left zero everywhere means opaque pixels;
// once any pixel has some, it is the alpha.
Case Rgb32Bmp(bool withAlpha) {
  BmpImage image;
  image.width = kWidth, image.height = kHeight, image.bitsPerPixel = 32;
  Picture expected{kWidth, kHeight, std::vector<std::uint32_t>(kWidth * kHeight)};
  image.data = StoredRows(false, [&](int y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < kWidth; ++x) {
      // A 24-bit sample leaves the fourth byte zero in every pixel. Its colours equal those of the
      // alpha case, because both samples come from the same hash.
      const std::uint32_t v = withAlpha ? Sample(x, y, 0, 32) : Sample(x, y, 0, 24);
      for (int b = 0; b < 4; ++b) row.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
      expected.argb[std::size_t(y * kWidth + x)] = withAlpha ? v : v | 0xFF000000u;
    }
    return row;
  });
  return {withAlpha ? "bmp_32bpp_alpha.bmp" : "bmp_32bpp_noalpha.bmp", Bytes(image), expected};
}

// Run-length coded 6 x 4: runs, absolute runs (odd length, padded), a
// delta, ends of lines and an early end of the bitmap. Pixels the codes
// skip keep palette entry 0.
Case RunLengthBmp(bool rle4) {
  BmpImage image;
  image.width = 6, image.height = 4;
  // Compression 1 is BI_RLE8 and 2 is BI_RLE4. Both use a 16-entry palette, so the 8-bit codes
  // must stay below 16 too.
  image.bitsPerPixel = rle4 ? 4 : 8, image.compression = rle4 ? 2 : 1, image.coloursUsed = 16;
  for (std::uint32_t i = 0; i < 16; ++i) image.palette.push_back(PaletteColour(i));
  // Index rows, top first; 0 where the codes skip.
  std::vector<std::vector<std::uint32_t>> rows;
  if (rle4) {
    // The delta starts from the second row, where the end of line left it, so that row is skipped
    // whole. In rle4 a run alternates the two halves of its byte, and the absolute run's 3 indices
    // fill 2 bytes, already even, so no pad follows.
    image.data = {4, 0x12,  0, 3, 0x34, 0x50,  0, 0,  // bottom: 1 2 1 2 3 4 (5 falls outside)
                  0, 2, 2, 1,  3, 0x67,  0, 0,        // 2 right, 1 up: x 2..4 of the third row up
                  6, 0xAB,  0, 1};                    // row 3: a b a b a b, then the end
    rows = {{10, 11, 10, 11, 10, 11}, {0, 0, 6, 7, 6, 0}, {0, 0, 0, 0, 0, 0}, {1, 2, 1, 2, 3, 4}};
  } else {
    image.data = {3, 9,  0, 3, 4, 5, 6, 0,  0, 0,     // bottom: 9 9 9 4 5 6 (absolute 3, padded)
                  0, 2, 1, 1,  2, 14,  0, 0,          // 1 right, 1 up: x 1..2 of the third row up
                  6, 15,  0, 1};                      // row 3: 15 x 6, then the end
    rows = {{15, 15, 15, 15, 15, 15}, {0, 14, 14, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {9, 9, 9, 4, 5, 6}};
  }
  Picture expected{6, 4, {}};
  // Skipped pixels are expected in entry 0's colour, opaque 0xFF000764, which differs from both
  // black and transparent.
  for (const auto& row : rows)
    for (std::uint32_t index : row) expected.argb.push_back(0xFF000000u | PaletteColour(index));
  return {rle4 ? "bmp_rle4.bmp" : "bmp_rle8.bmp", Bytes(image), expected};
}

std::vector<Case> BmpCases() {
  std::vector<Case> cases;
  for (int bpp : {1, 4, 8}) {
    cases.push_back(IndexedBmp(bpp, 40, false, 0));
    cases.push_back(IndexedBmp(bpp, 40, true, 0));
    cases.push_back(IndexedBmp(bpp, 12, false, 0));
  }
  // Palettes shorter than the depth allows, so the pixel data begins sooner after the header than
  // with a full one.
  cases.push_back(IndexedBmp(8, 40, false, 100));
  cases.push_back(IndexedBmp(4, 40, false, 9));
  cases.push_back(IndexedBmp(8, 64, false, 0));
  for (std::uint32_t header : {12u, 40u, 64u, 108u, 124u}) cases.push_back(Rgb24Bmp(header, false));
  cases.push_back(Rgb24Bmp(40, true));
  cases.push_back(Rgb32Bmp(false));
  cases.push_back(Rgb32Bmp(true));
  // Compression 0 with no masks in the file; the masks given here describe the default 5-5-5
  // layout.
  cases.push_back(MaskedBmp("bmp_16bpp_555.bmp", 16, 0, 40, {0x7C00, 0x03E0, 0x001F}, false));
  cases.push_back(MaskedBmp("bmp_16bpp_565_bitfields.bmp", 16, 3, 40, {0xF800, 0x07E0, 0x001F}, true));
  cases.push_back(MaskedBmp("bmp_16bpp_4444_v3.bmp", 16, 3, 56, {0x0F00, 0x00F0, 0x000F, 0xF000}, true));
  // Red sits in the low byte, the reverse of the usual order, so a reader that ignored the masks
  // would swap red and blue.
  cases.push_back(MaskedBmp("bmp_32bpp_bgr_bitfields.bmp", 32, 3, 40, {0x000000FF, 0x0000FF00, 0x00FF0000}, true));
  cases.push_back(
      MaskedBmp("bmp_32bpp_alpha_v5.bmp", 32, 3, 124, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, true));
  cases.push_back(MaskedBmp("bmp_32bpp_10bit_bitfields.bmp", 32, 3, 40, {0x3FF00000, 0x000FFC00, 0x000003FF}, true));
  // The alpha mask is present but zero, so the pixels must come out opaque although their top byte
  // holds sample bits.
  cases.push_back(MaskedBmp("bmp_32bpp_v4_noalpha.bmp", 32, 3, 108, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}, true));
  cases.push_back(RunLengthBmp(false));
  cases.push_back(RunLengthBmp(true));
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Bmp, ImageCorpus, testing::ValuesIn(BmpCases()), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
