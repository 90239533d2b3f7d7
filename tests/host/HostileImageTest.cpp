// Crafted picture files: headers that claim huge sizes, a decompression
// bomb, truncated and foreign files. Each must raise ArgumentException that
// names the file, without allocating what the header claims.
#include <gtest/gtest.h>

#include "ImageFiles.h"
#include "host/Bitmap.h"
#include "base/lifetime/Exceptions.h"

using namespace Orvane;
using ImageFiles::Picture;

namespace {

// Fills an opaque 11 x 9 picture in which no two pixels share a colour. The largest product, 98 *
// 0x020305 = 0xC527EA, stays below bit 24, so the OR never disturbs the 0xFF alpha.
Picture Detailed() {
  Picture p{11, 9, std::vector<std::uint32_t>(99)};
  for (std::uint32_t i = 0; i < 99; ++i) p.argb[i] = 0xFF000000u | i * 0x020305u;
  return p;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Loads the file and returns the message of the ArgumentException it must
// raise; fails the test if it loads or raises anything else.
std::string Refusal(const std::string& path) {
  try {
    Bitmap bitmap(path);
    // Reached only when the constructor returned. An exception of another type passes through the
    // handler and GoogleTest reports it as the failure.
    ADD_FAILURE() << path << " loaded as " << bitmap.Width() << "x" << bitmap.Height();
  } catch (const ArgumentException& e) {
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros need a function returning
    // void.
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    return e.what();
  }
  return {};
}

// The header's size and the number of zero bytes compressed into IDAT are independent, so the
// caller decides whether they agree. An honest 8-bit grey image needs height * (width + 1) zeros,
// as each row starts with a filter byte.
std::vector<std::uint8_t> PngClaiming(std::uint32_t width, std::uint32_t height, std::uint8_t colorType,
                                      std::uint64_t zeros) {
  std::vector<std::uint8_t> png = ImageFiles::PngHeader(width, height, colorType);
  ImageFiles::AppendPngChunk(png, "IDAT", ImageFiles::ZlibZeros(zeros));
  ImageFiles::AppendPngChunk(png, "IEND", {});
  return png;
}

std::vector<std::uint8_t> GifClaiming(std::uint16_t screenWidth, std::uint16_t screenHeight, std::uint16_t frameWidth,
                                      std::uint16_t frameHeight) {
  // GIF stores 16-bit numbers low byte first: 40000 (0x9C40) becomes 40 9C.
  auto word = [](std::vector<std::uint8_t>& v, std::uint16_t x) { v.insert(v.end(), {std::uint8_t(x), std::uint8_t(x >> 8)}); };
  std::vector<std::uint8_t> gif = Bytes("GIF89a");
  word(gif, screenWidth);
  word(gif, screenHeight);
  gif.insert(gif.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2C, 0, 0, 0, 0});  // two colours, then a frame at 0,0
  word(gif, frameWidth);
  word(gif, frameHeight);
  // With a minimum code size of 2, codes start 3 bits wide and are read from the low bit up: 4C 01
  // gives 4 (clear), 1 (the second colour), 5 (end). The data holds that one pixel whatever size
  // the frame claims.
  gif.insert(gif.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});  // one pixel's codes
  return gif;
}

// The result has headers only: neither palette nor rows are supplied. A negative height is the BMP
// mark for top-down rows.
std::vector<std::uint8_t> BmpClaiming(std::int32_t width, std::int32_t height, std::uint16_t bpp) {
  ImageFiles::BmpImage image;
  image.width = width, image.height = height, image.bitsPerPixel = bpp;
  return ImageFiles::BmpBytes(image);
}

TEST(HostileImage, ClaimedSizesAreRefusedFromTheHeader) {
  ImageFiles::TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  // The reason tells the two limits apart. A side of 16385 must fail as a side, while 16384 x
  // 16384 must pass that check and fail on its area, 1024 MiB at 4 bytes a pixel. The GIF rows
  // vary screen and frame separately, so checking only one of them would not do.
  const Case cases[] = {
      {"huge.png", PngClaiming(65535, 65535, 6, 1), "a side"},
      {"wide.png", PngClaiming(16385, 1, 6, 1), "a side"},
      // 8192 x 8200 grey: 66 MB of zeros in a 0.4 MB file, 269 MB as ARGB.
      {"bomb.png", PngClaiming(8192, 8200, 0, std::uint64_t{8200} * 8193), "MiB"},
      {"screen.gif", GifClaiming(65535, 65535, 1, 1), "a side"},
      {"frame.gif", GifClaiming(1, 1, 40000, 40000), "a side"},
      {"area.gif", GifClaiming(1, 1, 16384, 16384), "MiB"},
      {"huge.bmp", BmpClaiming(100000, 100000, 24), "a side"},
      {"tall.bmp", BmpClaiming(1, -2000000000, 24), "a side"},
      {"area.bmp", BmpClaiming(16384, 16384, 32), "MiB"},
  };
  for (const Case& c : cases) {
    ImageFiles::WriteBytes(dir.File(c.name), c.bytes);
    EXPECT_NE(Refusal(dir.File(c.name)).find(c.reason), std::string::npos) << c.name;
  }
  // Index 2 is bomb.png, so a row inserted above it must move this index too.
  EXPECT_LT(cases[2].bytes.size(), 500u * 1024);  // a bomb indeed
}

TEST(HostileImage, CraftedFilesWithinTheBoundsDecode) {
  // The same constructions with honest sizes load, so the refusals above
  // come from the sizes alone.
  ImageFiles::TempDir dir;
  ImageFiles::WriteBytes(dir.File("zeros.png"), PngClaiming(300, 200, 0, 200 * 301));
  Bitmap png(dir.File("zeros.png"));
  EXPECT_EQ(png.Size(), (Size{300, 200}));
  // The last pixel of the last row: grey 0 without tRNS is opaque black.
  EXPECT_EQ(png.GetPixel(299, 199).Packed(), 0xFF000000u);

  ImageFiles::WriteBytes(dir.File("one.gif"), GifClaiming(1, 1, 1, 1));
  Bitmap gif(dir.File("one.gif"));
  EXPECT_EQ(gif.Size(), (Size{1, 1}));
}

TEST(HostileImage, PixelDataMissingFromTheFileIsRefusedBeforeAllocating) {
  ImageFiles::TempDir dir;
  // 8192 x 8192 at 8 bits is within the bounds, but the 54-byte file holds
  // neither its palette nor its rows.
  ImageFiles::WriteBytes(dir.File("empty.bmp"), BmpClaiming(8192, 8192, 8));
  EXPECT_NE(Refusal(dir.File("empty.bmp")).find("truncated"), std::string::npos);
  ImageFiles::WriteBytes(dir.File("rows.bmp"), BmpClaiming(8192, 8192, 24));
  // 14 bytes of file header and 40 of info header, so none of the 192 MiB of rows the size calls
  // for is present.
  EXPECT_EQ(ImageFiles::ReadBytes(dir.File("rows.bmp")).size(), 54u);
  EXPECT_NE(Refusal(dir.File("rows.bmp")).find("truncated"), std::string::npos);
}

TEST(HostileImage, TruncatedFilesOfEveryFormatAreRefused) {
  ImageFiles::TempDir dir;
  const Picture picture = Detailed();
  ImageFiles::WritePng(dir.File("whole.png"), picture);
  ImageFiles::WriteJpeg(dir.File("whole.jpg"), picture);
  ImageFiles::WriteJpeg(dir.File("whole.progressive.jpg"), picture, true);
  ImageFiles::WriteGif(dir.File("whole.gif"), picture);
  ImageFiles::WriteBmp(dir.File("whole.bmp"), picture);
  for (const char* format : {"png", "jpg", "progressive.jpg", "gif", "bmp"}) {
    const std::string whole = ImageFiles::ReadBytes(dir.File(std::string("whole.") + format));
    // The whole file must load first, otherwise a refusal of its shortened copies would prove
    // nothing about the cut.
    ASSERT_NO_THROW(Bitmap(dir.File(std::string("whole.") + format))) << format;
    for (int quarter : {1, 2, 3}) {
      const std::string name = "cut" + std::to_string(quarter) + "." + format;
      // Multiplying before dividing keeps the cut close to the quarter: 1001 bytes at quarter 3
      // keep 750. Even that much must be refused, not returned as a partly filled picture.
      ImageFiles::WriteBytes(dir.File(name), whole.substr(0, whole.size() * std::size_t(quarter) / 4));
      Refusal(dir.File(name));
    }
    // For PNG these stop inside the signature, right after it, and between the width and the
    // height in IHDR.
    for (std::size_t keep : {std::size_t{1}, std::size_t{8}, std::size_t{20}}) {
      const std::string name = "head" + std::to_string(keep) + "." + format;
      ImageFiles::WriteBytes(dir.File(name), whole.substr(0, keep));
      Refusal(dir.File(name));
    }
  }
}

TEST(HostileImage, OtherFormatsAreUnsupportedWhateverTheirName) {
  ImageFiles::TempDir dir;
  // The PCX and TGA bytes contain NULs, so their lengths are given explicitly; built from a plain
  // literal, the string would end at the first NUL.
  const std::pair<const char*, std::string> files[] = {
      {"picture.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\"/>"},
      {"picture.xpm", "/* XPM */\nstatic char *p[] = {\"1 1 1 1\", \"a c #FF0000\", \"a\"};\n"},
      {"picture.pcx", std::string("\x0A\x05\x01\x08\0\0\0\0\x0F\0\x0F\0", 12) + std::string(116, '\0')},
      {"picture.tga", std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x01\0\x01\0\x18\0\xFF\xFF\xFF", 21)},
      {"svg-named.png", "<?xml version=\"1.0\"?><svg width=\"1\" height=\"1\"/>"},
  };
  for (const auto& [name, bytes] : files) {
    ImageFiles::WriteBytes(dir.File(name), bytes);
    EXPECT_NE(Refusal(dir.File(name)).find("unsupported image format"), std::string::npos) << name;
  }
  // A real picture under another format's name is read by its content.
  ImageFiles::WritePng(dir.File("png-named.bmp"), Detailed());
  // Pixel 1,0 is 0xFF020305, which a blank or black bitmap could not match.
  EXPECT_EQ(Bitmap(dir.File("png-named.bmp")).GetPixel(1, 0).Packed(), Detailed().argb[1]);
}

}  // namespace
