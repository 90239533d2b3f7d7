#pragma once
// Picture files that the tests write themselves, all from pixel tables: PNG
// through libspng (any colour type, depth, interlacing, palette and tRNS),
// JPEG through TurboJPEG (baseline or progressive), BMP assembled here from
// its header fields, GIF through a small encoder of our own (8-bit LZW codes,
// cleared before the table grows).
#include <gtest/gtest.h>
#include <spng.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ScratchDirectory.h"

namespace ImageFiles {

using TempDir = Orvane::Testing::ScratchDirectory;

struct Picture {
  int width;
  int height;
  std::vector<std::uint32_t> argb;  // 0xAARRGGBB, rows top first
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A PNG as its header gives it: rows of samples packed as the file packs
// them (16-bit samples in host order), and the optional palette and tRNS.
struct PngImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t colorType = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  std::uint8_t bitDepth = 8;
  bool interlaced = false;
  std::vector<std::uint8_t> rows;
  std::vector<std::uint32_t> palette;  // 0xAARRGGBB; alpha below 255 goes to tRNS
  bool hasTrns = false;                // for grey and truecolour: the key below
  std::uint16_t trnsGray = 0, trnsRed = 0, trnsGreen = 0, trnsBlue = 0;
};

inline void WritePngImage(const std::string& path, const PngImage& image) {
  spng_ctx* png = spng_ctx_new(SPNG_CTX_ENCODER);
  ASSERT_NE(png, nullptr);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  spng_set_png_file(png, file);
  spng_ihdr header{image.width, image.height, image.bitDepth, image.colorType, 0, 0,
                   static_cast<std::uint8_t>(image.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE)};
  EXPECT_EQ(spng_set_ihdr(png, &header), 0);
  if (!image.palette.empty()) {
    spng_plte plte{};
    spng_trns trns{};
    plte.n_entries = static_cast<std::uint32_t>(image.palette.size());
    bool anyAlpha = false;
    for (std::size_t i = 0; i < image.palette.size(); ++i) {
      const std::uint32_t c = image.palette[i];
      plte.entries[i] = {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), 255};
      trns.type3_alpha[i] = std::uint8_t(c >> 24);
      if ((c >> 24) != 255) {
        trns.n_type3_entries = static_cast<std::uint32_t>(i + 1);
        anyAlpha = true;
      }
    }
    EXPECT_EQ(spng_set_plte(png, &plte), 0);
    if (anyAlpha) {
      EXPECT_EQ(spng_set_trns(png, &trns), 0);
    }
  }
  if (image.hasTrns) {
    spng_trns trns{};
    trns.gray = image.trnsGray, trns.red = image.trnsRed, trns.green = image.trnsGreen, trns.blue = image.trnsBlue;
    EXPECT_EQ(spng_set_trns(png, &trns), 0);
  }
  const int status = spng_encode_image(png, image.rows.data(), image.rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  EXPECT_EQ(status, 0) << spng_strerror(status);
  spng_ctx_free(png);
  std::fclose(file);
}

// An 8-bit RGBA PNG of the picture.
inline void WritePng(const std::string& path, const Picture& picture) {
  PngImage image;
  image.width = static_cast<std::uint32_t>(picture.width);
  image.height = static_cast<std::uint32_t>(picture.height);
  for (std::uint32_t p : picture.argb)
    image.rows.insert(image.rows.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p), std::uint8_t(p >> 24)});
  WritePngImage(path, image);
}

// A JPEG of the picture's colours at quality 100, 4:2:0.
inline void WriteJpeg(const std::string& path, const Picture& picture, bool progressive = false) {
  tjhandle encoder = tjInitCompress();
  ASSERT_NE(encoder, nullptr);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int flags = progressive ? TJFLAG_PROGRESSIVE : 0;
  ASSERT_EQ(tjCompress2(encoder, reinterpret_cast<const unsigned char*>(picture.argb.data()), picture.width,
                        picture.width * 4, picture.height, TJPF_BGRA, &out, &size, TJSAMP_420, 100, flags),
            0)
      << tjGetErrorStr2(encoder);
  WriteBytes(path, std::vector<std::uint8_t>(out, out + size));
  tjFree(out);
  tjDestroy(encoder);
}

// A CMYK JPEG in Adobe's inverted convention that stands for the picture's
// colours: C, M, Y hold red, green and blue, K is 255 (no black ink).
inline void WriteCmykJpeg(const std::string& path, const Picture& picture) {
  std::vector<std::uint8_t> cmyk;
  for (std::uint32_t p : picture.argb) cmyk.insert(cmyk.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p), 255});
  tjhandle encoder = tjInitCompress();
  ASSERT_NE(encoder, nullptr);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  ASSERT_EQ(tjCompress2(encoder, cmyk.data(), picture.width, picture.width * 4, picture.height, TJPF_CMYK, &out, &size,
                        TJSAMP_444, 100, 0),
            0)
      << tjGetErrorStr2(encoder);
  WriteBytes(path, std::vector<std::uint8_t>(out, out + size));
  tjFree(out);
  tjDestroy(encoder);
}

// A BMP assembled from its header fields: the file header, an info header
// of infoSize bytes (12 for OS/2 1.x, else the Windows layout with the masks
// at their place), the palette (3 or 4 bytes an entry) and the pixel data.
struct BmpImage {
  std::uint32_t infoSize = 40;
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: top-down
  std::uint16_t bitsPerPixel = 24;
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;
  std::vector<std::uint32_t> masks;    // red, green, blue(, alpha)
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  std::vector<std::uint8_t> data;
};

inline std::vector<std::uint8_t> BmpBytes(const BmpImage& image) {
  std::vector<std::uint8_t> info(image.infoSize, 0);
  auto put16 = [](std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    v[at] = std::uint8_t(x), v[at + 1] = std::uint8_t(x >> 8);
  };
  auto put32 = [&](std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    put16(v, at, x & 0xFFFF), put16(v, at + 2, x >> 16);
  };
  put32(info, 0, image.infoSize);
  std::vector<std::uint8_t> trailing;  // masks after a 40-byte header
  if (image.infoSize == 12) {
    put16(info, 4, static_cast<std::uint32_t>(image.width));
    put16(info, 6, static_cast<std::uint32_t>(image.height));
    put16(info, 8, 1);
    put16(info, 10, image.bitsPerPixel);
  } else {
    put32(info, 4, static_cast<std::uint32_t>(image.width));
    put32(info, 8, static_cast<std::uint32_t>(image.height));
    put16(info, 12, 1);
    put16(info, 14, image.bitsPerPixel);
    put32(info, 16, image.compression);
    put32(info, 20, static_cast<std::uint32_t>(image.data.size()));
    put32(info, 32, image.coloursUsed);
    for (std::size_t i = 0; i < image.masks.size(); ++i) {
      if (40 + 4 * i + 4 <= info.size()) {
        put32(info, 40 + 4 * i, image.masks[i]);
      } else {
        trailing.resize(trailing.size() + 4);
        put32(trailing, trailing.size() - 4, image.masks[i]);
      }
    }
  }
  std::vector<std::uint8_t> palette;
  for (std::uint32_t c : image.palette) {
    palette.insert(palette.end(), {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16)});
    if (image.infoSize != 12) palette.push_back(0);
  }
  const std::uint32_t offset = static_cast<std::uint32_t>(14 + info.size() + trailing.size() + palette.size());
  std::vector<std::uint8_t> out(14, 0);
  out[0] = 'B', out[1] = 'M';
  put32(out, 2, offset + static_cast<std::uint32_t>(image.data.size()));
  put32(out, 10, offset);
  const std::vector<std::uint8_t>* parts[] = {&info, &trailing, &palette, &image.data};
  for (const std::vector<std::uint8_t>* part : parts) out.insert(out.end(), part->begin(), part->end());
  return out;
}

// A 24-bit bottom-up BMP of the picture's colours.
inline void WriteBmp(const std::string& path, const Picture& picture) {
  BmpImage image;
  image.width = picture.width;
  image.height = picture.height;
  const int stride = (picture.width * 3 + 3) / 4 * 4;
  image.data.assign(static_cast<std::size_t>(stride * picture.height), 0);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t p = picture.argb[static_cast<std::size_t>(y * picture.width + x)];
      std::uint8_t* out = &image.data[static_cast<std::size_t>((picture.height - 1 - y) * stride + x * 3)];
      out[0] = std::uint8_t(p), out[1] = std::uint8_t(p >> 8), out[2] = std::uint8_t(p >> 16);
    }
  WriteBytes(path, BmpBytes(image));
}

// A GIF of the picture's opaque colours (at most 127 distinct) with every
// alpha-0 pixel on a transparent palette entry.
inline void WriteGif(const std::string& path, const Picture& picture) {
  std::vector<std::uint32_t> palette{0};  // entry 0: transparent
  std::vector<std::uint8_t> indices;
  for (std::uint32_t p : picture.argb) {
    if ((p >> 24) == 0) {
      indices.push_back(0);
      continue;
    }
    std::size_t i = 1;
    while (i < palette.size() && palette[i] != (p & 0xFFFFFF)) ++i;
    if (i == palette.size()) palette.push_back(p & 0xFFFFFF);
    indices.push_back(static_cast<std::uint8_t>(i));
  }
  ASSERT_LE(palette.size(), 128u);

  std::vector<std::uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
  auto word = [&](int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  word(picture.width);
  word(picture.height);
  out.insert(out.end(), {0xF6, 0, 0});  // global table of 128 entries
  for (std::size_t i = 0; i < 128; ++i) {
    std::uint32_t c = i < palette.size() ? palette[i] : 0;
    out.insert(out.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
  }
  out.insert(out.end(), {0x21, 0xF9, 4, 0x01, 0, 0, 0, 0});  // transparent entry 0
  out.push_back(0x2C);
  word(0);
  word(0);
  word(picture.width);
  word(picture.height);
  out.push_back(0);

  // Minimum code size 7: codes are 8 bits until the table reaches 256,
  // which a clear code every 100 pixels prevents.
  const std::uint8_t clear = 128, end = 129;
  std::vector<std::uint8_t> codes;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (i % 100 == 0) codes.push_back(clear);
    codes.push_back(indices[i]);
  }
  codes.push_back(end);
  out.push_back(7);
  for (std::size_t i = 0; i < codes.size(); i += 255) {
    std::size_t n = std::min<std::size_t>(255, codes.size() - i);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(i),
               codes.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  out.push_back(0);
  out.push_back(0x3B);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                              static_cast<std::streamsize>(out.size()));
}

// The PNG file's CRC-32 of a chunk's type and data.
inline std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

inline void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.insert(out.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}

inline void AppendPngChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  AppendBigEndian(out, Crc32(out.data() + start, out.size() - start));
}

inline std::vector<std::uint8_t> PngHeader(std::uint32_t width, std::uint32_t height, std::uint8_t colorType) {
  std::vector<std::uint8_t> ihdr;
  AppendBigEndian(ihdr, width);
  AppendBigEndian(ihdr, height);
  ihdr.insert(ihdr.end(), {8, colorType, 0, 0, 0});
  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  AppendPngChunk(out, "IHDR", ihdr);
  return out;
}

// A zlib stream of count zero bytes, small: one literal, then repeats of
// the longest match at distance 1 (13 bits for 258 bytes), fixed codes.
inline std::vector<std::uint8_t> ZlibZeros(std::uint64_t count) {
  std::vector<std::uint8_t> out{0x78, 0x01};
  std::uint32_t buffer = 0;
  int bits = 0;
  auto put = [&](std::uint32_t value, int n) {  // value's bits, least significant first
    buffer |= value << bits;
    bits += n;
    while (bits >= 8) out.push_back(static_cast<std::uint8_t>(buffer)), buffer >>= 8, bits -= 8;
  };
  auto putCode = [&](std::uint32_t code, int n) {  // Huffman codes go most significant bit first
    for (int i = n - 1; i >= 0; --i) put((code >> i) & 1, 1);
  };
  put(1, 1);  // last block
  put(1, 2);  // fixed Huffman codes
  std::uint64_t left = count;
  if (left) putCode(0x30, 8), --left;  // literal 0
  while (left >= 258) putCode(0xC5, 8), putCode(0, 5), left -= 258;  // length 258, distance 1
  while (left--) putCode(0x30, 8);
  putCode(0, 7);  // end of block
  if (bits) out.push_back(static_cast<std::uint8_t>(buffer));
  AppendBigEndian(out, static_cast<std::uint32_t>(count % 65521) << 16 | 1);  // Adler-32 of zeros
  return out;
}

}  // namespace ImageFiles
