/*
 * Tests Bitmap from loading through pixel access to saving. The ImageFiles helpers write a Picture
 * of known ARGB values into a temporary folder, Bitmap loads the file, and GetPixel is compared
 * with the values written; one parameterised test repeats this per file format. The other tests
 * mostly build bitmaps in memory and check the rules around them: which files, sizes, coordinates
 * and rectangles are refused and with which exception, how locked memory is laid out, and that a
 * lock shuts out other access until it is given back.
 */
#include "host/Bitmap.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "ImageFiles.h"
#include "base/lifetime/Exceptions.h"

using namespace Orvane;
using ImageFiles::Picture;

namespace {

// 11 x 9 opaque pixels, all different (99 colours, within a GIF palette);
// odd sizes so that BMP rows carry padding.
Picture Detailed() {
  Picture p{11, 9, std::vector<std::uint32_t>(99)};
  // The factors keep every channel within a byte: x * 23 reaches 230, y * 29 reaches 232 and (x +
  // y) * 9 reaches 162, so nothing carries into the neighbouring channel.
  for (std::uint32_t y = 0; y < 9; ++y)
    for (std::uint32_t x = 0; x < 11; ++x) p.argb[y * 11 + x] = 0xFF000000u | (x * 23) << 16 | (y * 29) << 8 | (x + y) * 9;
  return p;
}

// 32 x 32 in four 16 x 16 blocks of plain colours: whole JPEG blocks, even
// with chroma subsampling, so the decoded colours stay close.
Picture Blocks() {
  Picture p{32, 32, std::vector<std::uint32_t>(1024)};
  const std::uint32_t colours[4] = {0xFFE01010, 0xFF10E010, 0xFF1010E0, 0xFFF0F0F0};
  // The block index is row * 2 + column: pixel (20, 5) gives 0 * 2 + 1, the green block, and (5,
  // 20) gives 1 * 2 + 0, the blue one.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) p.argb[y * 32 + x] = colours[(y / 16) * 2 + x / 16];
  return p;
}

// One row of the format table. The name serves both as the file's extension and, after cleaning,
// as the test's name; the picture is a function, so it is built when the test runs.
struct FormatCase {
  const char* name;
  std::function<void(const std::string&, const Picture&)> write;
  Picture (*picture)();
  int tolerance;  // per channel; a lossy format is checked away from colour edges
};

class BitmapFormats : public testing::TestWithParam<FormatCase> {};

// True when every pixel in the square around (x, y) has that pixel's colour. The square is cut at
// the picture's border, so border pixels are judged by the neighbours they have. With radius 2 in
// Blocks, x = 13 reaches column 15 and passes, while x = 14 reaches 16, the next block, and fails.
bool UniformAround(const Picture& p, int x, int y, int radius) {
  for (int v = std::max(0, y - radius); v <= std::min(p.height - 1, y + radius); ++v)
    for (int u = std::max(0, x - radius); u <= std::min(p.width - 1, x + radius); ++u)
      if (p.argb[v * p.width + u] != p.argb[y * p.width + x]) return false;
  return true;
}

// The largest difference in any one of the four channels, alpha included: 0xFF101010 against
// 0xFF101810 gives 8. The bytes become int before subtracting because an unsigned difference would
// wrap below zero.
int ChannelDistance(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8)
    worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return worst;
}

}  // namespace

TEST_P(BitmapFormats, LoadsThePixelsWritten) {
  ImageFiles::TempDir dir;
  const std::string path = dir.File(std::string("picture.") + GetParam().name);
  const Picture picture = GetParam().picture();
  GetParam().write(path, picture);

  Bitmap bitmap(path);
  // Must stop the test on a mismatch: the loops below use the picture's size to index the loaded
  // bitmap.
  ASSERT_EQ(bitmap.Size(), (Size{picture.width, picture.height}));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // Exact formats compare every pixel. With a tolerance, pixels within two of a colour edge
      // are skipped, because JPEG smears colours there by more than the tolerance allows.
      if (GetParam().tolerance > 0 && !UniformAround(picture, x, y, 2)) continue;
      ASSERT_LE(ChannelDistance(bitmap.GetPixel(x, y).Packed(), picture.argb[y * picture.width + x]),
                GetParam().tolerance)
          << "pixel " << x << "," << y;
    }
  }
}

// The lossless formats get the picture in which every pixel differs and must match exactly; the
// JPEG variants get plain blocks and may be off by 8 per channel. The lambdas give the writers one
// signature, since WriteJpeg takes a third argument for progressive files.
INSTANTIATE_TEST_SUITE_P(
    EachFormat, BitmapFormats,
    testing::Values(FormatCase{"png", [](auto& p, auto& s) { ImageFiles::WritePng(p, s); }, Detailed, 0},
                    FormatCase{"bmp", [](auto& p, auto& s) { ImageFiles::WriteBmp(p, s); }, Detailed, 0},
                    FormatCase{"jpg", [](auto& p, auto& s) { ImageFiles::WriteJpeg(p, s); }, Blocks, 8},
                    FormatCase{"progressive.jpg", [](auto& p, auto& s) { ImageFiles::WriteJpeg(p, s, true); }, Blocks, 8},
                    FormatCase{"cmyk.jpg", [](auto& p, auto& s) { ImageFiles::WriteCmykJpeg(p, s); }, Blocks, 8},
                    FormatCase{"gif", [](auto& p, auto& s) { ImageFiles::WriteGif(p, s); }, Detailed, 0}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so
      // "progressive.jpg" becomes "progressive_jpg".
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

TEST(Bitmap, KeepsTranslucencyOfPngAndTransparencyOfGif) {
  ImageFiles::TempDir dir;
  // The last pixel has alpha 1 and a strong colour. Premultiplied storage would ruin it: 0xC8 * 1
  // / 255 rounds to 1 and comes back as 255, so an exact match shows that straight alpha is kept.
  Picture picture{3, 1, {0x80FF0000, 0x00000000, 0x01C81234}};
  ImageFiles::WritePng(dir.File("alpha.png"), picture);
  Bitmap png(dir.File("alpha.png"));
  for (int x = 0; x < 3; ++x) EXPECT_EQ(png.GetPixel(x, 0).Packed(), picture.argb[x]);

  // GIF marks a palette entry as transparent and has no partial alpha, so for the second pixel
  // just the alpha is checked.
  ImageFiles::WriteGif(dir.File("key.gif"), Picture{2, 1, {0xFF336699, 0x00000000}});
  Bitmap gif(dir.File("key.gif"));
  EXPECT_EQ(gif.GetPixel(0, 0).Packed(), 0xFF336699u);
  EXPECT_EQ(gif.GetPixel(1, 0).A(), 0);
}

TEST(Bitmap, UnreadableFilesRaiseClearErrors) {
  ImageFiles::TempDir dir;
  // Proves that an exception is raised at all; the try block after it checks the file name it
  // carries, but would pass silently if nothing were thrown.
  EXPECT_THROW(Bitmap(dir.File("missing.png")), FileNotFoundException);
  try {
    Bitmap b(dir.File("missing.png"));
  } catch (const FileNotFoundException& e) {
    EXPECT_EQ(e.FileName(), dir.File("missing.png"));
  }

  ImageFiles::WriteBytes(dir.File("noise.png"), "this is not a picture at all");
  ImageFiles::WritePng(dir.File("good.png"), Detailed());
  std::string png = ImageFiles::ReadBytes(dir.File("good.png"));
  // Half of a valid PNG: the signature is right and decoding starts, but the data ends early. This
  // must raise an error rather than give a partly filled bitmap.
  ImageFiles::WriteBytes(dir.File("truncated.png"), png.substr(0, png.size() / 2));
  ImageFiles::WriteBytes(dir.File("empty.bmp"), "");
  for (const char* name : {"noise.png", "truncated.png", "empty.bmp"}) {
    try {
      Bitmap b(dir.File(name));
      ADD_FAILURE() << name << " loaded";
    } catch (const ArgumentException& e) {
      // The message has to contain the file's name, so that a user can tell which picture failed.
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(Bitmap{std::string()}, ArgumentException);
  // The explicit length of 7 keeps the null character inside the string. Passed on as a C string,
  // the path would end there and name the file "a".
  EXPECT_THROW(Bitmap(std::string("a\0b.png", 7)), ArgumentException);
}

TEST(Bitmap, RefusesWhatIsNotARegularFileWithoutBlocking) {
  ImageFiles::TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo.png").c_str(), 0600), 0);  // no writer: a blocking open would wait for ever
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir.File("socket.png");
  // sun_path is a small fixed array, so a long temporary folder path must stop the test before
  // strcpy writes past its end.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  // Binding creates the socket's entry in the folder, which is all the test needs; nothing listens
  // or connects.
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  const std::pair<std::string, const char*> paths[] = {
      {dir.File("folder.png"), "a folder"}, {dir.File("fifo.png"), "a FIFO"},
      {socketPath, "a socket"}, {"/dev/zero", "a device"}};
  // The folder is made after the table because it takes its path from the table's first entry.
  std::filesystem::create_directory(paths[0].first);
  for (const auto& [path, kind] : paths) {
    try {
      Bitmap b(path);
      ADD_FAILURE() << path << " loaded";
    } catch (const ArgumentException& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      // The message must name the kind of object as well as the path, so the four refusals can be
      // told apart.
      EXPECT_NE(std::string(e.what()).find(kind), std::string::npos) << e.what();
    }
  }
  ::close(listener);
}

TEST(Bitmap, NewBitmapIsTransparentBlackAndSizesAreChecked) {
  Bitmap b(3, 5);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 5);
  EXPECT_EQ(b.Size(), (Size{3, 5}));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(b.GetPixel(x, y), Color::Empty);

  // Besides zero and negative sides there are sizes too large to hold: 50000 x 50000 is 2.5
  // billion pixels, more than a 32-bit int can count, and a row of 1 << 30 pixels at four bytes
  // each takes 2^32 bytes.
  const std::pair<int, int> bad[] = {{0, 1}, {1, 0}, {-1, 4}, {4, -1}, {50000, 50000}, {1 << 30, 1}};
  for (auto [w, h] : bad) EXPECT_THROW(Bitmap(w, h), ArgumentException) << w << "x" << h;
}

TEST(Bitmap, PixelAccessIsRangeChecked) {
  Bitmap b(4, 2);
  const Color c = Color::FromArgb(0x01, 0xC8, 0x12, 0x34);
  b.SetPixel(3, 1, c);
  EXPECT_EQ(b.GetPixel(3, 1), c);  // straight alpha keeps the colour of a faint pixel

  struct Case {
    int x, y;
    const char* param;
  };
  // One step outside each side of the 4 x 2 bitmap, plus the lowest int, which would give a wild
  // address if it reached the offset calculation.
  for (Case k : {Case{-1, 0, "x"}, Case{4, 0, "x"}, Case{0, -1, "y"}, Case{0, 2, "y"}, Case{INT32_MIN, 0, "x"}}) {
    try {
      b.GetPixel(k.x, k.y);
      ADD_FAILURE() << k.x << "," << k.y;
    } catch (const ArgumentOutOfRangeException& e) {
      EXPECT_EQ(e.ParamName(), k.param);
      // The exception carries the offending coordinate as a std::any holding an int; any_cast
      // raises an error of its own if another type was stored.
      EXPECT_EQ(std::any_cast<int>(e.ActualValue()), k.param[0] == 'x' ? k.x : k.y);
    }
    EXPECT_THROW(b.SetPixel(k.x, k.y, c), ArgumentOutOfRangeException);
  }
}

TEST(Bitmap, MakeTransparentKeysOnRedGreenBlueOnly) {
  Bitmap b(5, 1);
  // The first three share the colour FF00FF with alpha 255, 128 and 0, the fourth differs from it
  // by one in blue, and the fifth is black.
  const std::uint32_t before[5] = {0xFFFF00FF, 0x80FF00FF, 0x00FF00FF, 0xFFFF00FE, 0xFF000000};
  for (int x = 0; x < 5; ++x) b.SetPixel(x, 0, Color::FromArgb(static_cast<std::int32_t>(before[x])));

  // The key has alpha 0, yet it must clear the pixels with alpha 255 and 128 as well: neither the
  // key's alpha nor the pixel's takes part in the match.
  b.MakeTransparent(Color::FromArgb(0x00, 0xFF, 0x00, 0xFF));
  EXPECT_EQ(b.GetPixel(0, 0).A(), 0);
  EXPECT_EQ(b.GetPixel(1, 0).A(), 0);
  EXPECT_EQ(b.GetPixel(2, 0).A(), 0);
  EXPECT_EQ(b.GetPixel(3, 0).Packed(), before[3]);
  EXPECT_EQ(b.GetPixel(4, 0).Packed(), before[4]);

  b.MakeTransparent(Color::Black);
  EXPECT_EQ(b.GetPixel(4, 0).A(), 0);
  EXPECT_EQ(b.GetPixel(3, 0).Packed(), before[3]);
}

TEST(Bitmap, LockBitsGivesBlueGreenRedAlphaRowsOfTheBitmap) {
  Bitmap b(3, 4);
  b.SetPixel(0, 0, Color::FromArgb(0x80, 0xFF, 0x00, 0x00));
  b.SetPixel(2, 3, Color::FromArgb(0x11, 0x22, 0x33, 0x44));

  BitmapData whole = b.LockBits(Rectangle{0, 0, 3, 4}, ImageLockMode::ReadOnly, PixelFormat::Format32bppArgb);
  EXPECT_EQ(whole.Width, 3);
  EXPECT_EQ(whole.Height, 4);
  EXPECT_EQ(whole.Stride, 12);
  EXPECT_EQ(whole.PixelFormat, PixelFormat::Format32bppArgb);
  // 0x80FF0000 in memory order, lowest byte first: blue 00, green 00, red FF, alpha 80.
  const std::uint8_t first[4] = {0x00, 0x00, 0xFF, 0x80};
  EXPECT_EQ(std::memcmp(whole.Scan0, first, 4), 0);
  const std::uint8_t last[4] = {0x44, 0x33, 0x22, 0x11};
  // Pixel (2, 3) lies at 3 * 12 + 2 * 4 = 44, the last four bytes of the 48-byte bitmap.
  EXPECT_EQ(std::memcmp(whole.Scan0 + 3 * whole.Stride + 2 * 4, last, 4), 0);
  // Needed before the second lock, since a bitmap allows one lock at a time.
  b.UnlockBits(whole);

  // A part: Scan0 at its corner, rows still a whole bitmap row apart;
  // writes land in the bitmap.
  BitmapData part = b.LockBits(Rectangle{1, 2, 2, 2}, ImageLockMode::WriteOnly, PixelFormat::Format32bppArgb);
  EXPECT_EQ(part.Stride, 12);
  const std::uint8_t written[4] = {0x01, 0x02, 0x03, 0x04};
  // Scan0 points at (1, 2), so one stride down and four bytes along is pixel (2, 3) of the bitmap.
  std::memcpy(part.Scan0 + part.Stride + 4, written, 4);
  b.UnlockBits(part);
  EXPECT_EQ(b.GetPixel(2, 3).Packed(), 0x04030201u);
}

TEST(Bitmap, LockIsExclusiveAndChecked) {
  Bitmap b(4, 4);
  // Empty rectangles, a negative corner, and 3 + 2 = 5 reaching past 4 on either axis. The last
  // one overflows a 32-bit sum of X and Width, so a plain X + Width comparison could let it
  // through.
  for (Rectangle r : {Rectangle{0, 0, 0, 1}, Rectangle{0, 0, 1, 0}, Rectangle{-1, 0, 2, 2}, Rectangle{3, 0, 2, 1},
                      Rectangle{0, 3, 1, 2}, Rectangle{INT32_MAX, 0, INT32_MAX, 1}})
    EXPECT_THROW(b.LockBits(r, ImageLockMode::ReadWrite, PixelFormat::Format32bppArgb), ArgumentException)
        << r.X << "," << r.Y << " " << r.Width << "x" << r.Height;
  EXPECT_THROW(b.LockBits({0, 0, 1, 1}, ImageLockMode::ReadWrite, PixelFormat::Undefined), ArgumentException);
  EXPECT_THROW(b.LockBits({0, 0, 1, 1}, static_cast<ImageLockMode>(7), PixelFormat::Format32bppArgb),
               ArgumentException);

  BitmapData none;
  // With no lock held this is a wrong state, not a wrong argument, hence a different exception
  // from the foreign data below.
  EXPECT_THROW(b.UnlockBits(none), InvalidOperationException);

  BitmapData data = b.LockBits({0, 0, 4, 4}, ImageLockMode::ReadWrite, PixelFormat::Format32bppArgb);
  EXPECT_THROW(b.LockBits({0, 0, 1, 1}, ImageLockMode::ReadOnly, PixelFormat::Format32bppArgb),
               InvalidOperationException);
  EXPECT_THROW(b.GetPixel(0, 0), InvalidOperationException);
  EXPECT_THROW(b.SetPixel(0, 0, Color::Red), InvalidOperationException);
  EXPECT_THROW(b.MakeTransparent(Color::Red), InvalidOperationException);
  // Copying reads the pixels, so it is refused during a lock just like GetPixel.
  EXPECT_THROW(Bitmap copy(b), InvalidOperationException);
  BitmapData foreign = data;
  // The same lock data with its pointer moved one pixel. The refusal must leave the real lock in
  // place, as the successful unlock after it shows.
  foreign.Scan0 += 4;
  EXPECT_THROW(b.UnlockBits(foreign), ArgumentException);
  b.UnlockBits(data);
  EXPECT_NO_THROW(b.GetPixel(0, 0));
}

TEST(Bitmap, SavesPngThatReadsBackExactly) {
  ImageFiles::TempDir dir;
  Bitmap b(7, 3);
  // All channels stay within a byte (at most 240, 200, 185 and 255). Column 0 has alpha 0 but a
  // non-zero colour, so the comparison also covers the colour of invisible pixels.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x)
      b.SetPixel(x, y, Color::FromArgb(static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 100),
                                       static_cast<std::uint8_t>(x * 30 + 5), static_cast<std::uint8_t>(255 - x)));
  b.Save(dir.File("out.png"));
  // A PNG file starts with the byte 0x89 followed by these three letters.
  EXPECT_EQ(ImageFiles::ReadBytes(dir.File("out.png")).substr(1, 3), "PNG");

  Bitmap back(dir.File("out.png"));
  ASSERT_EQ(back.Size(), b.Size());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(back.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;

  // Save does not create missing parent folders; it reports the failure as an IOException.
  EXPECT_THROW(b.Save(dir.File("no/such/folder/out.png")), IOException);
}

TEST(Bitmap, CopyIsDeep) {
  Bitmap original(2, 2);
  original.SetPixel(0, 0, Color::Red);
  Bitmap copy(original);
  // Changing the copy after the copy was made would show in the original if the two shared their
  // pixels.
  copy.SetPixel(0, 0, Color::Blue);
  EXPECT_EQ(original.GetPixel(0, 0), Color::Red);
  EXPECT_EQ(copy.GetPixel(0, 0), Color::Blue);
}
