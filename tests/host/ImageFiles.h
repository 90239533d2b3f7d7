#pragma once
// Picture files that the tests write themselves: PNG and JPEG through
// SDL2_image, BMP through SDL, GIF through a small encoder of our own (8-bit
// LZW codes, cleared before the table grows), all from pixel tables.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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

inline SDL_Surface* SurfaceOf(Picture& picture) {
  return SDL_CreateRGBSurfaceWithFormatFrom(picture.argb.data(), picture.width, picture.height, 32,
                                            picture.width * 4, SDL_PIXELFORMAT_ARGB8888);
}

inline void WritePng(const std::string& path, Picture picture) {
  SDL_Surface* surface = SurfaceOf(picture);
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(IMG_SavePNG(surface, path.c_str()), 0) << SDL_GetError();
  SDL_FreeSurface(surface);
}

inline void WriteBmp(const std::string& path, Picture picture) {
  SDL_Surface* surface = SurfaceOf(picture);
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
  ASSERT_NE(rgb, nullptr);
  ASSERT_EQ(SDL_SaveBMP(rgb, path.c_str()), 0) << SDL_GetError();
  SDL_FreeSurface(rgb);
  SDL_FreeSurface(surface);
}

inline void WriteJpeg(const std::string& path, Picture picture) {
  SDL_Surface* surface = SurfaceOf(picture);
  ASSERT_EQ(IMG_SaveJPG(surface, path.c_str(), 100), 0) << SDL_GetError();
  SDL_FreeSurface(surface);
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

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace ImageFiles
