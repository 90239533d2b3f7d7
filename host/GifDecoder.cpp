// GIF through giflib's record reader: the logical screen's and the first
// frame's sizes are checked before the store is allocated, and only the first
// frame is decoded, line by line, into a store of the frame's own size (its
// place on the screen is not applied). The frame's graphic control extension
// gives the transparent colour.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/BitmapStore.h"
#include "host/ImageDecoder.h"
#include "host/ImageLimits.h"

namespace Orvane {

namespace {

struct Source {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
};

int ReadFromSource(GifFileType* gif, GifByteType* out, int wanted) {
  auto* source = static_cast<Source*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(wanted, 0)),
                                              source->bytes.size() - source->position);
  std::memcpy(out, source->bytes.data() + source->position, n);
  source->position += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const noexcept {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

[[noreturn]] void FailWith(int error, const std::string& name) {
  const char* text = GifErrorString(error);
  ImageLimits::Fail(name, std::string("not a readable GIF file (") + (text ? text : "unknown error") + ")");
}

// The transparent palette entry a graphic control extension names, or -1.
int TransparentIndex(const GifByteType* block) {
  if (block[0] < 4 || (block[1] & 0x01) == 0) return -1;
  return block[4];
}

// The frame's palette as ARGB, 256 entries; entries the file does not give
// are opaque black.
std::vector<std::uint32_t> PaletteOf(const ColorMapObject* map, int transparent) {
  std::vector<std::uint32_t> palette(256, 0xFF000000u);
  if (map && map->Colors) {
    const int count = std::clamp(map->ColorCount, 0, 256);
    for (int i = 0; i < count; ++i) {
      const GifColorType& c = map->Colors[i];
      palette[static_cast<std::size_t>(i)] =
          0xFF000000u | std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
    }
  }
  if (transparent >= 0) palette[static_cast<std::size_t>(transparent)] &= 0x00FFFFFFu;
  return palette;
}

// The rows of an interlaced frame arrive in four passes.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = starts[pass]; y < height; y += steps[pass]) rows.push_back(y);
  return rows;
}

std::shared_ptr<BitmapStore> DecodeFrame(GifFileType* gif, int transparent, const std::string& name) {
  const GifImageDesc& frame = gif->Image;
  auto store = ImageLimits::AllocateChecked(name, frame.Width, frame.Height);
  const std::vector<std::uint32_t> palette = PaletteOf(frame.ColorMap ? frame.ColorMap : gif->SColorMap, transparent);
  std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
  for (int y : RowOrder(frame.Height, frame.Interlace)) {
    if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) FailWith(gif->Error, name);
    std::uint32_t* out = store->Row(y);
    for (int x = 0; x < frame.Width; ++x) out[x] = palette[line[static_cast<std::size_t>(x)]];
  }
  return store;
}

}  // namespace

std::shared_ptr<BitmapStore> DecodeGif(std::span<const std::uint8_t> bytes, const std::string& name) {
  Source source{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> file(DGifOpen(&source, ReadFromSource, &error));
  if (!file) FailWith(error, name);
  GifFileType* gif = file.get();
  // The screen is not allocated, but a screen beyond the bounds marks a
  // hostile file; an empty one is a common encoder slip and is let through.
  ImageLimits::CheckSize(name, std::max(gif->SWidth, 1), std::max(gif->SHeight, 1));

  int transparent = -1;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) != GIF_OK) FailWith(gif->Error, name);
    if (record == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) != GIF_OK) FailWith(gif->Error, name);
      return DecodeFrame(gif, transparent, name);
    }
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) FailWith(gif->Error, name);
      if (code == GRAPHICS_EXT_FUNC_CODE && block) transparent = TransparentIndex(block);
      while (block)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) FailWith(gif->Error, name);
      continue;
    }
    ImageLimits::Fail(name, "the GIF file ends before its first frame");
  }
}

}  // namespace Orvane
